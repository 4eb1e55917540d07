# Installation (cmake --install) and the Debian package (cpack -G DEB).
include(GNUInstallDirs)

# The program finds its data in <prefix>/share/fenrik, beside <prefix>/bin.
install(TARGETS f7 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The wide dense kernels are the program's own library, in a folder of its own.
if(TARGET fenrik_dense_wide)
  install(TARGETS fenrik_dense_wide LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/fenrik)
  set_target_properties(f7 PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}/fenrik")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/src/glzsys)
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/fenrik)
if(FENRIK_EXAMPLE_LIBRARY)
  install(FILES ${FENRIK_EXAMPLE_LIBRARY} DESTINATION ${CMAKE_INSTALL_DATADIR}/fenrik)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/fenrik.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/fenrik.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/f7.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME fenrik)
set(CPACK_PACKAGE_VENDOR "FENRIK")
set(CPACK_PACKAGE_CONTACT "FENRIK maintainers <maintainers@fenrik.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Thermal and optical rating of glazing systems and windows")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The package's dependencies are the Debian packages of the libraries the program links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
