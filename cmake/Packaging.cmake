# Installation (cmake --install) and the Debian package (cpack -G DEB).
include(GNUInstallDirs)

# Only f7 goes on the PATH. Its helper programs and its own libraries are private: they go to
# <prefix>/lib/fenrik (Debian policy for programs users do not run), where f7 finds the helpers
# (fenrik::paths::HelperProgramFile) and the interface module (fenrik::paths::PrivateLibraryFile),
# and the loader finds the core library (and the wide dense kernels) through the run paths.
set(FENRIK_PRIVATE_DIR lib/fenrik)
install(TARGETS f7 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS kalde lumivex lvxscat RUNTIME DESTINATION ${FENRIK_PRIVATE_DIR})
install(TARGETS fenrik_core fenrik_interface LIBRARY DESTINATION ${FENRIK_PRIVATE_DIR})
set_target_properties(f7 PROPERTIES INSTALL_RPATH "$ORIGIN/../${FENRIK_PRIVATE_DIR}")
set_target_properties(fenrik_core fenrik_interface PROPERTIES INSTALL_RPATH "$ORIGIN")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/src/app)
# The wide dense kernels are the program's own library, in the private folder.
if(TARGET fenrik_dense_wide)
  install(TARGETS fenrik_dense_wide LIBRARY DESTINATION ${FENRIK_PRIVATE_DIR})
  set_target_properties(kalde lumivex lvxscat PROPERTIES INSTALL_RPATH "$ORIGIN")
  list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/src/glzsys)
endif()

# The program finds its data in <prefix>/share/fenrik, beside <prefix>/bin.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/fenrik)
if(FENRIK_EXAMPLE_LIBRARY)
  install(FILES ${FENRIK_EXAMPLE_LIBRARY} DESTINATION ${CMAKE_INSTALL_DATADIR}/fenrik)
  # The model files of the library's modelled frame and divider, which it names beside itself.
  install(FILES ${FENRIK_EXAMPLE_MODELS} DESTINATION ${CMAKE_INSTALL_DATADIR}/fenrik)
  # The example optical-data database, named as the program looks for it in the program data folder.
  install(FILES ${FENRIK_EXAMPLE_OPTICAL_DATA} DESTINATION ${CMAKE_INSTALL_DATADIR}/fenrik)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/fenrik.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/fenrik.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/invalid.fenrik.fenrik.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page and the changelog go compressed, as Debian keeps them; -n leaves the time
# and name out, so that the same sources give the same files.
find_program(FENRIK_GZIP gzip REQUIRED)
set(_docs ${CMAKE_BINARY_DIR}/packaging)
add_custom_command(OUTPUT ${_docs}/f7.1.gz ${_docs}/changelog.gz
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${_docs}
                   COMMAND ${FENRIK_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/packaging/f7.1 > ${_docs}/f7.1.gz
                   COMMAND ${FENRIK_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${_docs}/changelog.gz
                   DEPENDS ${CMAKE_SOURCE_DIR}/packaging/f7.1 ${CMAKE_SOURCE_DIR}/packaging/changelog
                   COMMENT "Compressing the manual page and the changelog")
add_custom_target(fenrik_packaging_docs ALL DEPENDS ${_docs}/f7.1.gz ${_docs}/changelog.gz)
install(FILES ${_docs}/f7.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_docs}/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/fenrik)
# The user's guide with its pictures and the README as the reference, which Help > Tutorials and
# F1 show. The pictures the build renders from the program (tools/f7guidepictures) are installed
# in place of the committed ones; the others come from docs/.
file(GLOB _guide_pictures CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/guide-*.png)
foreach(_name IN LISTS FENRIK_GUIDE_PICTURE_NAMES)
  list(REMOVE_ITEM _guide_pictures ${CMAKE_SOURCE_DIR}/docs/${_name})
  list(APPEND _guide_pictures ${FENRIK_GUIDE_PICTURE_DIR}/${_name})
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/user-guide.md ${_guide_pictures}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/fenrik)

# The changelog's latest entry names the version being packaged.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog _latest LIMIT_COUNT 1)
if(NOT _latest MATCHES "^fenrik \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: the latest entry, \"${_latest}\", is not the one of version "
                      "${PROJECT_VERSION}; add an entry for it.")
endif()

set(CPACK_PACKAGE_NAME fenrik)
set(CPACK_PACKAGE_VENDOR "FENRIK")
set(CPACK_PACKAGE_CONTACT "FENRIK maintainers <maintainers@fenrik.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Thermal and optical rating of glazing systems and windows")
# The extended description: CPack indents it and marks its empty lines as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "FENRIK rates windows. It keeps libraries of glass, gaps and gases, shading
layers, frames, dividers and environmental conditions in a library database,
and calculates glazing systems and whole windows from them: U-factor, solar
heat gain coefficient, visible and solar transmittance, angular and spectral
optics, and condensation results.

Shading layers (venetian blinds, woven shades, perforated screens, fritted
glass, layers read from BSDF files) are calculated with matrix optics. The
program writes detailed reports and data files for building energy
simulation. Its command f7 also runs as a batch calculator of whole
libraries; the package carries an example library to start from.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Installed stripped: the package carries no debug symbols.
set(CPACK_STRIP_FILES ON)
# The package's dependencies are the Debian packages of the libraries the program links, and
# the HTTP client library's, which the updater loads when it asks a server (7.85 brought the
# protocol lists by name that it sets).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0)")
# No ldconfig calls: see the script.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/drop-ldconfig.cmake)
include(CPack)
