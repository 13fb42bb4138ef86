# quav_test_source_dir(target): the test program's one definition of where the source tree is
# (base/test_source_dir.hpp). Only this generated file holds the folder, so the test files
# compile the same in any clone and the compiler cache reuses them across clones.
function(quav_test_source_dir target)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_source_dir.cpp)
  file(CONFIGURE OUTPUT ${file} @ONLY
    CONTENT "const char* quav_test_source_dir() { return R\"quav(@PROJECT_SOURCE_DIR@)quav\"; }\n")
  target_sources(${target} PRIVATE ${file})
  set_source_files_properties(${file} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# quav_library(name DIR dir [DEPS ...] [TEST_DEPS ...] [TEST_FILTER gtest-filter])
# Every .cpp under dir except *_test.cpp and *_benchmark.cpp goes into the library; the
# *_test.cpp files go into one test program per library, so linking stays cheap.
function(quav_library name)
  cmake_parse_arguments(ARG "" "DIR;TEST_FILTER" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  set(lib_sources ${sources})
  list(FILTER lib_sources EXCLUDE REGEX "_(test|benchmark)\\.cpp$")
  set(test_sources ${sources})
  list(FILTER test_sources INCLUDE REGEX "_test\\.cpp$")
  # A library of headers alone (a room before its first source file) is an interface library.
  if(lib_sources)
    add_library(${name} STATIC ${lib_sources})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} ${scope} ${ARG_DEPS})
  if(QUAV_TESTS AND test_sources)
    add_executable(${name}_tests ${test_sources})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gtest_main)
    quav_test_source_dir(${name}_tests)
    target_precompile_headers(${name}_tests REUSE_FROM quav_pch)
    if(ARG_TEST_FILTER)
      gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST TEST_FILTER ${ARG_TEST_FILTER} PROPERTIES LABELS unit)
    else()
      gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS unit)
    endif()
  endif()
endfunction()

# quav_no_accessibility_bridge_when_sanitized(test...): in the sanitizer build, GTK starts
# without its accessibility bridge in these tests. The bridge keeps a few strings from its start
# for the life of the process, allocated through GLib, where LeakSanitizer sees no frame to tell
# them from a leak of ours; what these tests check is the window, not the bridge.
function(quav_no_accessibility_bridge_when_sanitized)
  if(QUAV_SANITIZE)
    set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT NO_AT_BRIDGE=1)
  endif()
endfunction()
