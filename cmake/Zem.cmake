# Build helpers shared by every folder: one library per folder, one GoogleTest
# binary per folder's tests/, registered with CTest.

if(CMAKE_CROSSCOMPILING)
  # Debian ships GoogleTest as source; the host's static libraries are x86-64.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest_main ALIAS gtest_main)
    add_library(GTest::gmock ALIAS gmock)
  endif()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

set(ZEM_SOURCE_ROOT ${CMAKE_SOURCE_DIR})

# zem_folder_library(<target> [LINK <libs>...])
# Globs the folder's *.cpp and *.c (not tests/, not *_main.cpp); a folder with no sources yet
# gives an interface library so that others can already link against it.
function(zem_folder_library target)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  # A program's entry (<program>_main.cpp) is not part of the folder's library.
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${ZEM_SOURCE_ROOT})
    target_link_libraries(${target} PUBLIC ${ARG_LINK} Threads::Threads)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${ZEM_SOURCE_ROOT})
    target_link_libraries(${target} INTERFACE ${ARG_LINK} Threads::Threads)
  endif()
endfunction()

# zem_gtest_register(<target> [LABELS <labels>...] [EMULATED_FILTER <gtest filter>])
# Natively one CTest entry per case. In the cross build each binary runs whole under the
# emulator, one start for all its cases (a start per case would cost minutes of qemu), and
# zem_tests builds every binary so registered; EMULATED_FILTER chooses the cases run there
# (the log shows the filter).
if(CMAKE_CROSSCOMPILING AND NOT TARGET zem_tests)
  add_custom_target(zem_tests)
endif()
function(zem_gtest_register target)
  cmake_parse_arguments(ARG "" "EMULATED_FILTER" "LABELS" ${ARGN})
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
    # Brief: the log shows failures and every skip with its reason, not each passed case.
    set(environment GTEST_BRIEF=1)
    if(ARG_EMULATED_FILTER)
      list(APPEND environment "GTEST_FILTER=${ARG_EMULATED_FILTER}")
    endif()
    set_tests_properties(${target} PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${environment}")
    add_dependencies(zem_tests ${target})
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# zem_test_code(<target>): a test binary's own code at -O1 with line tables only. Its cases
# cost little to run but much to compile at -O2 with full debug information, and a failure
# still shows its file and line; the code under test keeps the build's flags.
function(zem_test_code target)
  if(ZEM_FUZZ)
    return()
  endif()
  target_compile_options(${target} PRIVATE -O1)
  # line tables only where the build carries debug information at all
  if(CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$")
    target_compile_options(${target} PRIVATE -g1)
  endif()
endfunction()

# zem_folder_tests(<target> [LINK <libs>...] [LABELS <labels>...] [EXCLUDE <regex>...])
function(zem_folder_tests target)
  cmake_parse_arguments(ARG "" "" "LINK;LABELS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.c)
  foreach(pattern ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  zem_test_code(${target})
  target_link_libraries(${target} PRIVATE ${ARG_LINK} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    ZEM_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  zem_gtest_register(${target} LABELS ${ARG_LABELS})
endfunction()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# zem_fuzz_harness(<name> SOURCES <files>... LINK <libs>... [MAX_LEN <bytes>] [RUNS <count>])
# A libFuzzer harness in the fuzz build only. Its seed corpus is fuzz/corpus/<name>/ beside
# it, its dictionary fuzz/<name>.dict when there is one; RUNS is the bounded run of CI.
# scripts/fuzz reads what it needs from build-fuzz/fuzz/<name>.env.
if(ZEM_FUZZ AND NOT TARGET zem_fuzz)
  add_custom_target(zem_fuzz)
endif()
function(zem_fuzz_harness name)
  cmake_parse_arguments(ARG "" "MAX_LEN;RUNS" "SOURCES;LINK" ${ARGN})
  if(NOT ZEM_FUZZ)
    return()
  endif()
  if(NOT ARG_MAX_LEN)
    set(ARG_MAX_LEN 4096)
  endif()
  if(NOT ARG_RUNS)
    set(ARG_RUNS 100000)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(zem_fuzz ${name})
  set(dict "")
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}.dict)
    set(dict ${CMAKE_CURRENT_SOURCE_DIR}/${name}.dict)
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${name}.env
    "SEEDS=${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}\nDICT=${dict}\nMAX_LEN=${ARG_MAX_LEN}\nRUNS=${ARG_RUNS}\n")
endfunction()
