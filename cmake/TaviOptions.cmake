# Build options shared by every target of the project.

option(TAVI_WERROR "Treat compiler warnings as errors" ON)
# The product alone by default (plug-ins, tavi, the example): the tests and benchmarks need
# packages a user of the plug-in does not (scripts/packages/test); scripts/test turns them on.
option(TAVI_BUILD_TESTS "Build the unit tests" OFF)
option(TAVI_BUILD_BENCHMARKS "Build the Google Benchmark programs" OFF)
option(TAVI_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
set(TAVI_SANITIZER "" CACHE STRING "Sanitizer build: empty, 'address' (address + undefined) or 'thread'")
set_property(CACHE TAVI_SANITIZER PROPERTY STRINGS "" address thread)

add_compile_options(-Wall -Wextra -Wimplicit-fallthrough)
# GCC 12 at -O2/-O3 reports -Wrestrict inside std::string's own copies where no overlap can
# happen (GCC bug 105651); with -Werror that breaks release builds of correct code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()
if(TAVI_WERROR)
  add_compile_options(-Werror)
endif()

if(TAVI_SANITIZER STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(TAVI_SANITIZER STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT TAVI_SANITIZER STREQUAL "")
  message(FATAL_ERROR "Unknown TAVI_SANITIZER '${TAVI_SANITIZER}'")
endif()

# The plug-in bundle as hosts expect it on 64-bit Linux.
set(TAVI_BUNDLE_DIR ${CMAKE_BINARY_DIR}/TAVI.vst)
set(TAVI_BUNDLE_BINARY_DIR ${TAVI_BUNDLE_DIR}/Contents/x86_64-linux)
set(TAVI_BUNDLE_RESOURCES_DIR ${TAVI_BUNDLE_DIR}/Contents/Resources)
# The plug-in's place inside the bundle, wherever the bundle lies.
set(TAVI_BUNDLE_PLUGIN TAVI.vst/Contents/x86_64-linux/TAVI.so)

# Where an install puts things under its prefix: tavi in bin/, the bundles in the folders that
# Linux hosts scan (/usr/lib/vst, /usr/lib/lv2 and the same under /usr/local), not in the
# multiarch library folder.
include(GNUInstallDirs)
set(TAVI_VST_INSTALL_DIR lib/vst)
set(TAVI_LV2_INSTALL_DIR lib/lv2)
set(TAVI_DOC_INSTALL_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tavi)

# tavi_library(<folder> [DEPENDS ...])
# A design folder as its own static library, tavi_<folder>, made of every .cpp file in the
# folder. Headers are included as "<folder>/<file>.h" from the repository root.
function(tavi_library folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(sources)
    add_library(tavi_${folder} STATIC ${sources})
    target_include_directories(tavi_${folder} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(tavi_${folder} PUBLIC ${ARG_DEPENDS})
  else()
    add_library(tavi_${folder} INTERFACE)
    target_include_directories(tavi_${folder} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(tavi_${folder} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# tavi_tests(<folder> [LIBRARIES ...])
# The tests of one folder: every *Test.cpp file goes into the program <folder>_tests, every
# *ThreadsTest.cpp file into <folder>_thread_tests, labelled "threads" (the thread-sanitizer
# build runs exactly those). All test programs count allocations (tests/support).
function(tavi_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBRARIES" ${ARGN})
  file(GLOB all_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  file(GLOB thread_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*ThreadsTest.cpp)
  set(plain_tests ${all_tests})
  if(thread_tests)
    list(REMOVE_ITEM plain_tests ${thread_tests})
  endif()
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Fixture.cpp)
  if(plain_tests)
    tavi_test_program(${folder}_tests "${plain_tests};${helpers}" "${ARG_LIBRARIES}" "${folder}")
  endif()
  if(thread_tests)
    tavi_test_program(${folder}_thread_tests "${thread_tests};${helpers}" "${ARG_LIBRARIES}"
      "${folder};threads")
  endif()
endfunction()

function(tavi_test_program name sources libraries labels)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${libraries} tavi_allocation_counter tavi_test_tone
    GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    TAVI_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TAVI_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
  # The labels are a list ("routing;threads"), which gtest_discover_tests would flatten into
  # its property list (leaving only the first label); set them once the tests are listed.
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${script}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# tavi_tests_lock(<program> <resource>)
# Lets ctest run only one test at a time among all tests of programs locked on <resource>.
# Used for "jackd": every JACK server of a user shares one metadata database, which a server
# deletes when it stops, so tests that start servers of their own must not overlap.
function(tavi_tests_lock program resource)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${program}_lock_${resource}.cmake)
  file(WRITE ${script}
    "if(${program}_TESTS)\n"
    "  set_tests_properties(\${${program}_TESTS} PROPERTIES RESOURCE_LOCK ${resource})\n"
    "endif()\n")
  # Read by ctest after the include file of gtest_discover_tests, which lists the tests.
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
