# tolm_library(NAME SOURCES ... [PUBLIC libs...] [PRIVATE libs...])
# One static library per subsystem folder; headers are included by their path from src/.
function(tolm_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  set_property(GLOBAL APPEND PROPERTY TOLM_LIBRARIES ${name})
endfunction()

# tolm_test_code(TARGET): what every target of test code shares. Test code is most of the
# compile time, so each target compiles as one source (a unity build: the headers' inline code is
# compiled once per program, not once per file), and all of it reuses one precompiled header of
# the test framework and the standard library, made by tolm_test_support. The release tree
# builds test code at -O1; the code under test keeps the tree's optimisation in its libraries.
function(tolm_test_code name)
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${name} PRIVATE -O1)
  endif()
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  # GCC takes a source included into the unity source for a header, and warns of every test
  # whose fixture is in an unnamed namespace, as a header's would be.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  # A precompiled header serves only compilations of the same code model: test libraries are
  # linked only into the test programs, so they are compiled as those executables are.
  get_target_property(type ${name} TYPE)
  if(NOT type STREQUAL "EXECUTABLE")
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${name} PRIVATE -fPIE)
  endif()
  # SDL's flags define _REENTRANT, which the C library's headers read; every test target
  # defines it, so the header is made and used alike (it only confirms -pthread's meaning).
  target_compile_definitions(${name} PRIVATE _REENTRANT)
  # clang stamps a precompiled header with the time it was made, which ccache would take for a
  # different header on every build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${name} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
  if(name STREQUAL "tolm_test_support")
    target_precompile_headers(${name} PRIVATE
      <gmock/gmock.h> <gtest/gtest.h>
      <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
      <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream>
      <string> <string_view> <thread> <unordered_map> <utility> <vector>)
  else()
    target_precompile_headers(${name} REUSE_FROM tolm_test_support)
  endif()
endfunction()

# Under ThreadSanitizer the software GL driver draws on the thread that calls it, with no worker
# threads of its own. Its workers race with each other inside it (a fence torn down while its
# worker is still leaving the call that signalled it), in code without symbols, which only a
# line naming the driver's whole library could suppress; such a line matches a frame of the
# driver in either stack, so it hides every race of ours through a GL call too (a buffer written
# on one thread while glBufferSubData reads it on another). scripts/test, scripts/run-game and
# the program tests below set the same.
set(TOLM_TSAN_ENVIRONMENT)
if(TOLM_SANITIZE STREQUAL "thread")
  set(TOLM_TSAN_ENVIRONMENT "LP_NUM_THREADS=0")
endif()

# tolm_test(NAME SOURCES ... LIBS ... [HEADLESS] [COST SECONDS])
# A GoogleTest program registered case by case with CTest, or as one test running the whole
# program when TOLM_WHOLE_PROGRAM_TESTS is on; either way labelled with the program's name. HEADLESS runs it with SDL's
# offscreen video and dummy audio drivers, so it needs no display or sound card. COST is about
# how long the whole program runs in the sanitizer tree: a fresh tree's parallel run starts the
# longest programs first instead of finding them last.
function(tolm_test name)
  cmake_parse_arguments(ARG "HEADLESS" "COST" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  tolm_test_code(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  # tolm_own_data_home gives the program a data home of its own before any test runs;
  # tolm_skip_log lists the tests it skips for CI.
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tolm_own_data_home tolm_skip_log tolm_test_support GTest::gtest
    GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(env "TOLM_HEADLESS=1" "TOLM_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data" "TOLM_BIN=${CMAKE_BINARY_DIR}/bin"
      ${TOLM_TSAN_ENVIRONMENT})
  if(ARG_HEADLESS)
    list(APPEND env "SDL_VIDEODRIVER=offscreen" "SDL_AUDIODRIVER=dummy")
  endif()
  # CTest's ENVIRONMENT does not survive test discovery as a list, so each test program runs
  # under env(1) with its variables, for discovery and for every case alike.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${env}")
  if(TOLM_WHOLE_PROGRAM_TESTS)
    # One process runs every case, as a player's run carries state from one screen to the
    # next: state one case leaves behind for another shows up here.
    add_test(NAME ${name} COMMAND env ${env} $<TARGET_FILE:${name}>
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set_tests_properties(${name} PROPERTIES TIMEOUT 1800 FIXTURES_REQUIRED tolm_user_data_home LABELS ${name})
    if(ARG_COST)
      set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
    endif()
  else()
    # Parameterised cases are named by their name generators, never by a dump of their value.
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      NO_PRETTY_VALUES
      DISCOVERY_TIMEOUT 60
      PROPERTIES FIXTURES_REQUIRED tolm_user_data_home LABELS ${name})
  endif()
endfunction()

# tolm_command_test(NAME COMMAND command args... [WORKING_DIRECTORY dir]): a test that runs a
# command (a script, the program) rather than a test program. Like every test program it runs
# with a data home of its own, and the user's data home is checked after it.
function(tolm_command_test name)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "COMMAND" ${ARGN})
  set(directory)
  if(ARG_WORKING_DIRECTORY)
    set(directory WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
  endif()
  add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/own-data-home ${ARG_COMMAND} ${directory})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED tolm_user_data_home)
endfunction()

# tolm_frame_test(NAME PICTURES DIR SOURCES ... LIBS ... [DEPENDS ...] [INCLUDES ...] [COST SECONDS]):
# a headless test program on the render pipeline tests' device fixture. It draws with the run
# folder's shader database and keeps its read-back pictures in <build>/tests/pictures/DIR.
function(tolm_frame_test name)
  cmake_parse_arguments(ARG "" "PICTURES;COST" "SOURCES;LIBS;DEPENDS;INCLUDES" ${ARGN})
  tolm_test(${name}
    COST ${ARG_COST}
    SOURCES ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/render/core/PictureFolder.cpp
    LIBS ${ARG_LIBS} tolm_render_test_fixtures
    HEADLESS)
  target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
  add_dependencies(${name} shader-cache ${ARG_DEPENDS})
  target_compile_definitions(${name} PRIVATE
    TOLM_RENDER_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/render/core/data"
    TOLM_RUN_DIR="${CMAKE_BINARY_DIR}/run"
    TOLM_PICTURE_DIR="${CMAKE_BINARY_DIR}/tests/pictures/${ARG_PICTURES}")
endfunction()

# tolm_fuzzer(NAME SOURCES ... LIBS ...): a libFuzzer target, built with TOLM_FUZZ=ON.
function(tolm_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()


# Tests that run the game program itself: under ThreadSanitizer they take the program's
# suppressions (tests/app/tsan-program.supp says what they hide), as the game run test does, and
# the GL driver draws on the calling thread.
set(TOLM_PROGRAM_TEST_ENVIRONMENT
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/app/tsan-program.supp"
    ${TOLM_TSAN_ENVIRONMENT})
