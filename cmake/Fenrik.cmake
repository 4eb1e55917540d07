# Adds every immediate sub-folder of the current source folder that holds a CMakeLists.txt,
# in name order, so that a new subsystem or layer needs no edit of a shared file.
function(fenrik_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# fenrik_test(<name> SOURCES ... LIBS ... [GUI] [XVFB])
# One GoogleTest executable; its cases are registered with CTest one by one. Every test
# program runs with the program's folders in a temporary folder (tests/support).
# GUI tests run with the offscreen platform; XVFB tests under xvfb-run (OpenGL).
function(fenrik_test name)
  cmake_parse_arguments(T "GUI;XVFB" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} fenrik_test_isolation GTest::gtest GTest::gtest_main GTest::gmock)
  set(env "FENRIK_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data;FENRIK_SOURCE_DATA=${FENRIK_SOURCE_DATA_DIR}")
  if(T_XVFB)
    # OpenGL needs a real X server: the test script runs CTest under xvfb-run.
    list(APPEND env "QT_QPA_PLATFORM=xcb")
  elseif(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  # The test environment goes in through "cmake -E env" as the test's launcher, which
  # gtest_discover_tests uses both for discovery and for every test it registers.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${env}")
  if(T_XVFB)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}." PROPERTIES LABELS xvfb)
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}.")
  endif()
endfunction()

# The code of the program's core library reaches its thread-local variables directly: the
# library is loaded with the program, never opened later, so its variables have fixed offsets
# from the thread pointer, and each access needs no call into the loader. Code of the
# interface module (the ui/ folders, and the geometry the interface alone draws with), which is
# opened later, keeps the general model.
function(fenrik_core_tls_model dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_filename_component(leaf ${dir} NAME)
  if(NOT leaf STREQUAL "ui" AND NOT leaf STREQUAL "geometry")
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY")
        target_compile_options(${target} PRIVATE -ftls-model=initial-exec)
      endif()
    endforeach()
  endif()
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    fenrik_core_tls_model(${child})
  endforeach()
endfunction()
