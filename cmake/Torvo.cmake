# Build helpers shared by every module folder.
#
#   torvo_module([NAME n] SOURCES a.cpp ... [DEPS lib ...] [PUBLIC_DEPS lib ...])
#       One static library per module folder, named after its path
#       (engine/core -> engine_core) unless NAME is given.
#   torvo_sources(TARGET t SOURCES a.cpp ...)
#       Adds sources of a sub-folder to its module's library.
#   torvo_test(NAME n SOURCES t.cpp ... DEPS lib ... [LABEL unit|e2e|stress] [PROGRAM p]
#              [STARTUP s.cpp] [DEFINITIONS d ...])
#       A group of GoogleTest sources registered with CTest and labelled. With PROGRAM, the group joins
#       the test program p (one program per layer, one link); without it, the group is a program of its
#       own named n (an engine test program when it links engine_testsupport). Every program runs over
#       the group main (platform/appkit/testing/TestGroups.h): each process runs one group's tests with
#       that group's start-up only, as when the group was a program of its own; the engine's programs
#       give each group the engine start-up it registers (TORVO_ENGINE_TEST_STARTUP), the others the
#       start-up it registers with TORVO_TEST_STARTUP (platform/appkit/testing/TestMain.h). STARTUP names
#       a start-up file that several groups share instead of one registered in the group's own files.
#       A unit or end-to-end group may join a program of the other label: its entries keep its own label
#       (a stress group only joins a stress program, which ./dev tsan builds on its own). DEFINITIONS
#       apply to the whole program (their names are the groups' own). Every test target compiles with
#       the shared precompiled gtest/gmock header and in unity batches of up to TORVO_TEST_UNITY_BATCH
#       files of one folder and one group.
#   torvo_test_program(NAME p [LABEL unit|e2e|stress] [ENGINE_MAIN])
#       Declares a test program that groups join with torvo_test(PROGRAM p). ENGINE_MAIN: the program
#       runs on engine_testsupport's main (the engine's start-up stages) instead of the plain group main.
#   torvo_unity_library(target), torvo_unity_skip(target a.cpp ...)
#       Compiles a library in unity batches of up to TORVO_UNITY_BATCH files of one folder (torvo_module
#       does this for its library); the skipped sources, whose file-local names clash with a neighbour's,
#       compile on their own.
#   torvo_test_support()
#       Creates the precompiled test header target; called once after GTest is found.
#   torvo_group_targets()
#       The targets stress_tests (every program labelled stress) and benches; called last.
#   torvo_bench(NAME n SOURCES b.cpp ... DEPS lib ...)
#   torvo_fuzz(NAME n SOURCES f.cpp ... DEPS lib ... [CORPUS dir])

# The time limit of a test that gives none (test programs, fuzz corpus replays, script and player
# checks): a hung test then fails on its own with ctest's timeout message, whether ctest runs with
# --timeout or not (without one ctest waits for ever).
set(TORVO_TEST_TIMEOUT 300)

# Each CTest entry that computes takes one of the run's cores (RESOURCE_GROUPS cores:1): with the resource
# file ./dev test gives ctest (one "cores" slot per job) at most as many of them run at once as there are
# jobs, and the entries that mostly wait (a window's real-time refreshes, a walk on the wall clock, a
# server's timers or a deadline: a small share of CPU to their time), named by torvo_test_waits, run
# beside them in the jobs above that, so the cores are not idle while they wait. ctest without the file
# ignores the groups. The group entries and the programs' own tests carry the groups where they are
# written; every other entry (add_test) gets them from torvo_test_cores, called last.
function(torvo_test_waits)
  set_property(GLOBAL APPEND PROPERTY TORVO_WAITING_TESTS ${ARGN})
endfunction()

function(_torvo_tests_below dir out)
  get_directory_property(_tests DIRECTORY ${dir} TESTS)
  get_directory_property(_subdirs DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(_sub IN LISTS _subdirs)
    _torvo_tests_below(${_sub} _more)
    list(APPEND _tests ${_more})
  endforeach()
  set(${out} ${_tests} PARENT_SCOPE)
endfunction()

# Writes the resource groups of every add_test entry that does not wait into a file that ctest includes
# after every other folder's tests (the folder this is called from must be the last one added).
function(torvo_test_cores)
  _torvo_tests_below(${PROJECT_SOURCE_DIR} _tests)
  get_property(_waiting GLOBAL PROPERTY TORVO_WAITING_TESTS)
  set(_content "# The entries that take a core each (cmake/Torvo.cmake, torvo_test_cores).\n")
  foreach(_test IN LISTS _tests)
    if(NOT _test IN_LIST _waiting)
      string(APPEND _content "set_tests_properties([==[${_test}]==] PROPERTIES RESOURCE_GROUPS cores:1)\n")
    endif()
  endforeach()
  set(_file ${CMAKE_CURRENT_BINARY_DIR}/test_cores.cmake)
  file(WRITE ${_file} "${_content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_file})
endfunction()

option(TORVO_WERROR "Treat warnings in the project's own code as errors (CI turns this on)" OFF)
set(TORVO_WARNINGS -Wall -Wextra)
if(TORVO_WERROR)
  list(APPEND TORVO_WARNINGS -Werror)
endif()
# Unity batches include test sources like headers, where GCC warns about every test class deriving
# from a fixture in an anonymous namespace; inside one batch that is what the code means. (Clang has no
# such warning.)
set(TORVO_TEST_WARNINGS ${TORVO_WARNINGS} $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
# The test programs' own code compiles at -O1 in the optimised build, which is quicker to compile than
# -O2, and at -O0 in the sanitizer builds, where it is most of the compile time: the code under test is
# the libraries', built as the product builds them (-O2, or -O1 under the sanitizers), and the
# sanitizers check the test code at -O0 just as well.
set(TORVO_TEST_OPTIMIZE $<$<CONFIG:Release>:-O1>$<$<CONFIG:Sanitize>:-O0>)
# The libraries of script code (classes registered with the script runtime: the game's, the UI
# library's, the engine's script API and its immediate-mode GUI, the player's demo scripts and probes)
# compile at -O0 in the sanitizer builds, as test code does. Their translation units are mostly the
# instantiations of class registration and of the runtime's generic collections, which the optimiser at
# -O1 made three times as costly to compile, while the tests spend their time in the engine below that
# code; the sanitizers check it just as well at -O0. The game's own list file says the same for the game
# (game/CMakeLists.txt).
set(TORVO_SANITIZE_O0_LIBRARIES guisystem engine_imgui_script engine_scripting_api torvo_demoscripts)
# So do the libraries of the SDK and of the application shell (every library under these folders): their
# tests wait on local servers, timers and the player's frames rather than compute, and the libraries are
# a tenth of the sanitized tree's compile time at -O1.
set(TORVO_SANITIZE_O0_FOLDERS Nimbrel Vortel reelwix Classes)
# The services test server (tools/testserver) is of the same kind: the tests that talk to it wait on
# its timers and answers, and at -O1 its three batches took 43 CPU s of the sanitized build.
list(APPEND TORVO_SANITIZE_O0_LIBRARIES tools_testserver)
# Except the SDK's utilities: their JSON reader's test of a million nested containers took 17 s at -O0
# against 3 s at -O1.
set(TORVO_SANITIZE_O1_LIBRARIES vortel_util)

macro(torvo_setup_toolchain)
  find_program(TORVO_CCACHE ccache)
  find_program(TORVO_ENV env)
  if(TORVO_CCACHE AND TORVO_ENV)
    # A compile that uses a precompiled header (the test programs', the game's) is cached only when the
    # cache may ignore the macros and time macros the header was built with, which it cannot see
    # (otherwise every such compile counts as "could not use precompiled header" and runs again).
    set(_torvo_launcher ${TORVO_ENV} CCACHE_SLOPPINESS=pch_defines,time_macros ${TORVO_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${_torvo_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_torvo_launcher})
  elseif(TORVO_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${TORVO_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${TORVO_CCACHE})
  endif()
  find_program(TORVO_MOLD mold)
  if(TORVO_MOLD)
    # mold 1.10 can emit binaries whose thread-local segment the loader refuses to protect after
    # relocation; separate loadable segments avoid that layout.
    add_link_options(-fuse-ld=mold -Wl,-z,separate-loadable-segments)
  endif()
  # Float expressions are evaluated exactly as written; fused multiply-adds
  # happen only where code asks for std::fma.
  add_compile_options(-ffp-contract=off)
  if(TORVO_SANITIZE)
    string(REPLACE ";" "," _torvo_san "${TORVO_SANITIZE}")
    # Every sanitizer report ends the program, so no test passes over an error.
    add_compile_options(-fsanitize=${_torvo_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${_torvo_san})
    # The engine's replacement of global new/delete stays out of sanitizer
    # builds so the sanitizer's own allocator sees every block.
    add_compile_definitions(TORVO_SANITIZER_BUILD=1)
    # The script runtime's collector finds the objects that native code holds in locals by scanning each
    # attached thread's stack. AddressSanitizer's use-after-return check moves address-taken locals onto a
    # heap-allocated fake stack that no scan sees, so a collection on one thread freed objects another
    # thread held only in such locals (a list being read on the loading thread came back empty): locals
    # stay on the real stack in the sanitized build.
    if("address" IN_LIST TORVO_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      add_compile_options(-fsanitize-address-use-after-return=never)
    endif()
    # A sanitized test program is some 250 MB, and the suite has dozens: the build tree must fit the
    # disk a CI run is given. Most of a program is the sanitizers' check-site records, each pointing at
    # its file name; built position-dependent they need no run-time relocation (a quarter of the file
    # otherwise), and the debug lines are stored compressed. ThreadSanitizer needs position-independent
    # programs, so this applies to the other sanitizers only.
    if(NOT "thread" IN_LIST TORVO_SANITIZE)
      add_compile_options(-fno-pie)
      add_link_options(-no-pie)
    endif()
    add_link_options(-Wl,--compress-debug-sections=zlib)
  endif()
  if(TORVO_BUILD_FUZZ)
    # The fuzz targets and every library they link carry libFuzzer's coverage hooks, so the fuzzer sees
    # the edges of the code under test and not only those of the harness; the harness links the engine
    # itself. Those libraries are marked TORVO_FUZZ_HOOKS once every target is known (torvo_fuzz_hooks,
    # at the end of the top list file). The rest of the tree (the test and benchmark programs' own code,
    # and the libraries only they and the player link) goes without: no fuzzer runs it, and outside
    # libFuzzer the hooks are the sanitizer runtime's empty defaults, which cost 12% of a compile.
    add_compile_options($<$<BOOL:$<TARGET_PROPERTY:TORVO_FUZZ_HOOKS>>:-fsanitize=fuzzer-no-link>)
  endif()
endmacro()

function(torvo_module_name out)
  file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" _name "${_rel}")
  set(${out} ${_name} PARENT_SCOPE)
endfunction()

function(torvo_module)
  cmake_parse_arguments(M "" "NAME" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  if(M_NAME)
    set(_name ${M_NAME})
  else()
    torvo_module_name(_name)
  endif()
  add_library(${_name} STATIC ${M_SOURCES})
  target_include_directories(${_name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${_name} PRIVATE ${TORVO_WARNINGS})
  target_link_libraries(${_name} PRIVATE ${M_DEPS} PUBLIC ${M_PUBLIC_DEPS})
  torvo_unity_library(${_name})
  set_property(GLOBAL APPEND PROPERTY TORVO_MODULE_LIBRARIES ${_name})
  set(TORVO_CURRENT_MODULE ${_name} PARENT_SCOPE)
endfunction()

set(TORVO_UNITY_BATCH 8 CACHE STRING "Library sources of one folder compiled together in one unity batch (0: none)")

# Compiles the library's C++ sources in unity batches of up to TORVO_UNITY_BATCH files of one folder,
# assigned once every source is known (torvo_group_targets). A source that cannot share a translation
# unit (file-local names that clash with a neighbour's) is marked SKIP_UNITY_BUILD_INCLUSION where it is
# listed.
function(torvo_unity_library target)
  if(TORVO_UNITY_BATCH GREATER 0)
    set_property(GLOBAL APPEND PROPERTY TORVO_UNITY_LIBRARIES ${target})
  endif()
endfunction()

# Keeps sources out of the library's unity batches: torvo_unity_skip(target a.cpp ...), paths relative to
# the calling list file's folder.
function(torvo_unity_skip target)
  foreach(_s ${ARGN})
    get_filename_component(_abs ${_s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_LIST_DIR})
    set_source_files_properties(${_abs} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

function(_torvo_unity_library_batches)
  get_property(_libraries GLOBAL PROPERTY TORVO_UNITY_LIBRARIES)
  foreach(_target ${_libraries})
    set_target_properties(${_target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    get_target_property(_dir ${_target} SOURCE_DIR)
    get_target_property(_sources ${_target} SOURCES)
    foreach(_s ${_sources})
      if(NOT _s MATCHES "\\.cpp$")
        continue()
      endif()
      get_filename_component(_abs ${_s} ABSOLUTE BASE_DIR ${_dir})
      get_filename_component(_folder ${_abs} DIRECTORY)
      file(RELATIVE_PATH _folder ${PROJECT_SOURCE_DIR} ${_folder})
      string(MAKE_C_IDENTIFIER "${_target}_${_folder}" _key)
      if(NOT DEFINED _n_${_key})
        set(_n_${_key} 0)
      endif()
      math(EXPR _batch "${_n_${_key}} / ${TORVO_UNITY_BATCH}")
      math(EXPR _n_${_key} "${_n_${_key}} + 1")
      set_source_files_properties(${_abs} TARGET_DIRECTORY ${_target} PROPERTIES UNITY_GROUP "${_key}_${_batch}")
    endforeach()
  endforeach()
endfunction()

function(torvo_sources)
  cmake_parse_arguments(S "" "TARGET" "SOURCES" ${ARGN})
  target_sources(${S_TARGET} PRIVATE ${S_SOURCES})
endfunction()

set(TORVO_TEST_UNITY_BATCH 8 CACHE STRING "Test sources of one folder compiled together in one unity batch")

# The one precompiled header every test target reuses. Reuse needs the same compile flags and
# definitions in every test target, so test targets get their flags only from torvo_test.
function(torvo_test_support)
  set(_src ${PROJECT_BINARY_DIR}/torvo_test_pch.cpp)
  if(NOT EXISTS ${_src})
    file(WRITE ${_src} "// Compiles the shared precompiled test header.\n")
  endif()
  add_library(torvo_test_pch OBJECT ${_src})
  set_property(TARGET torvo_test_pch PROPERTY TORVO_TEST_CODE ON)
  target_compile_options(torvo_test_pch PRIVATE ${TORVO_TEST_WARNINGS} ${TORVO_TEST_OPTIMIZE})
  target_link_libraries(torvo_test_pch PRIVATE GTest::gmock)
  target_precompile_headers(torvo_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
endfunction()

# Creates the executable of a test program and registers its tests with CTest; discovery runs
# when ctest runs (PRE_TEST), not after every link. Parameterised cases are named by their
# suite's name generator only (NO_PRETTY_VALUES): CTest names never carry a printed parameter.
function(_torvo_test_target name label timeout)
  add_executable(${name})
  set_property(TARGET ${name} PROPERTY TORVO_TEST_CODE ON)
  target_compile_options(${name} PRIVATE ${TORVO_TEST_OPTIMIZE})
  set_property(TARGET ${name} PROPERTY TORVO_TEST_LABEL ${label})
  set_property(GLOBAL APPEND PROPERTY TORVO_TEST_PROGRAMS ${name})
  target_compile_options(${name} PRIVATE ${TORVO_TEST_WARNINGS})
  # Every test program runs with a temporary HOME and application root of its own, over the group main.
  target_link_libraries(${name} PRIVATE platform_appkit_testhome GTest::gmock GTest::gtest Threads::Threads
    $<$<NOT:$<BOOL:$<TARGET_PROPERTY:TORVO_ENGINE_MAIN>>>:platform_appkit_testmain>)
  target_precompile_headers(${name} REUSE_FROM torvo_test_pch)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A test counts as skipped only when it says why it cannot run on this machine. The discovery adds its
  # own skip expression, "[  SKIPPED ]", which a set-up that fails before the tests (a global
  # environment's assertion) prints for every test; ctest keeps both expressions, so `./dev test` and
  # `./dev tsan` fail the run on every skip whose output does not say "not on this machine: ".
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${label} TIMEOUT ${timeout} SKIP_REGULAR_EXPRESSION "not on this machine: "
      RESOURCE_GROUPS cores:1
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 120
    DISCOVERY_MODE PRE_TEST)
  if(label STREQUAL "unit" OR label STREQUAL "e2e")
    # Unit and end-to-end tests run by group (_torvo_test_group_entries); the per-test discovery is kept
    # for a run that selects tests by name. Its include file leaves the folder's list and is included from
    # the group entries' file instead.
    get_property(_includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
    list(POP_BACK _includes _each)
    set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${_includes})
    set_property(TARGET ${name} PROPERTY TORVO_TEST_EACH_INCLUDE ${_each})
    set_property(TARGET ${name} PROPERTY TORVO_TEST_TIMEOUT ${timeout})
  endif()
endfunction()

# A group of this many source files or more runs in several CTest entries, each with its share of the
# group's tests (every Nth test), so a large group does not hold up a parallel run on its own. End-to-end
# tests are long (a player's start-up, frames drawn on the software rasteriser, servers' timers), so their
# groups split at fewer files.
set(TORVO_TEST_GROUP_FILES_PER_ENTRY 12)
set(TORVO_TEST_E2E_GROUP_FILES_PER_ENTRY 6)
# The CTest time limit of a group entry; each test the runner runs has the program's own limit.
set(TORVO_TEST_GROUP_TIMEOUT 1800)

# Registers the unit and end-to-end tests of every such test program as a few CTest entries that each run
# many tests in one process (cmake/run-test-group.sh): one per group, which runs the group's start-up once
# (TORVO_TEST_GROUP selects it), plus one for tests in files of no group; large groups split into entries
# named NAME.KofN. Each entry has its group's label; sanitizers, the skip rule and each test's time limit
# apply as before, and a crash in one test fails that test only: the runner runs the tests after it again.
# With TORVO_TEST_EACH=1 in ctest's environment every test is a CTest entry of its own instead (discovered
# when ctest runs, with the program's label), for selecting tests by name (./dev test -R NAME sets it).
function(_torvo_test_group_entries)
  get_property(_programs GLOBAL PROPERTY TORVO_TEST_PROGRAMS)
  get_property(_waiting GLOBAL PROPERTY TORVO_WAITING_TESTS)
  set(_runner ${PROJECT_SOURCE_DIR}/cmake/run-test-group.sh)
  set(_logs ${PROJECT_BINARY_DIR}/test-groups)
  foreach(_program ${_programs})
    get_property(_each TARGET ${_program} PROPERTY TORVO_TEST_EACH_INCLUDE)
    if(NOT _each)
      continue()
    endif()
    get_property(_timeout TARGET ${_program} PROPERTY TORVO_TEST_TIMEOUT)
    get_property(_label TARGET ${_program} PROPERTY TORVO_TEST_LABEL)
    get_property(_groups TARGET ${_program} PROPERTY TORVO_TEST_GROUPS)
    list(REMOVE_DUPLICATES _groups)
    get_target_property(_dir ${_program} SOURCE_DIR)
    get_target_property(_workdir ${_program} BINARY_DIR)
    # One row per group entry: name, group index (-1: the files of no group), shards, label.
    set(_entries)
    set(_index 0)
    foreach(_group ${_groups})
      get_property(_files TARGET ${_program} PROPERTY TORVO_TEST_GROUP_FILES_${_group})
      get_property(_group_label TARGET ${_program} PROPERTY TORVO_TEST_GROUP_LABEL_${_group})
      set(_per_entry ${TORVO_TEST_GROUP_FILES_PER_ENTRY})
      if(_group_label STREQUAL "e2e")
        set(_per_entry ${TORVO_TEST_E2E_GROUP_FILES_PER_ENTRY})
      endif()
      list(LENGTH _files _count)
      math(EXPR _shards "(${_count} + ${_per_entry} - 1) / ${_per_entry}")
      list(APPEND _entries "${_program}.${_group}|${_index}|${_shards}|${_group_label}")
      math(EXPR _index "${_index} + 1")
    endforeach()
    list(APPEND _entries "${_program}.ungrouped|-1|1|${_label}")
    set(_content "# The test entries of ${_program}, written by the build (cmake/Torvo.cmake).
if(\"\$ENV{TORVO_TEST_EACH}\" STREQUAL \"1\")
  include(\"${_each}\")
  return()
endif()
")
    foreach(_row ${_entries})
      string(REPLACE "|" ";" _row "${_row}")
      list(GET _row 0 _name)
      list(GET _row 1 _index)
      list(GET _row 2 _shards)
      list(GET _row 3 _entry_label)
      if(_shards LESS 1)
        set(_shards 1)
      endif()
      math(EXPR _last "${_shards} - 1")
      set(_cores " RESOURCE_GROUPS cores:1")
      if(_name IN_LIST _waiting)
        set(_cores "")
      endif()
      foreach(_shard RANGE ${_last})
        set(_entry ${_name})
        if(_shards GREATER 1)
          math(EXPR _k "${_shard} + 1")
          set(_entry ${_name}.${_k}of${_shards})
        endif()
        string(APPEND _content "add_test([==[${_entry}]==] bash [==[${_runner}]==] [==[$<TARGET_FILE:${_program}>]==] \
  [==[${_entry}]==] ${_shard} ${_shards} [==[${_logs}]==] ${_timeout})
set_tests_properties([==[${_entry}]==] PROPERTIES LABELS ${_entry_label} TIMEOUT ${TORVO_TEST_GROUP_TIMEOUT}
  WORKING_DIRECTORY [==[${_workdir}]==] ENVIRONMENT TORVO_TEST_GROUP=${_index}${_cores})
")
      endforeach()
    endforeach()
    set(_file ${PROJECT_BINARY_DIR}/test_groups/${_program}_entries.cmake)
    file(GENERATE OUTPUT ${_file} CONTENT "${_content}")
    set_property(DIRECTORY ${_dir} APPEND PROPERTY TEST_INCLUDE_FILES ${_file})
  endforeach()
endfunction()

# Adds the test sources of a group to a test target, in unity batches that never mix folders or groups,
# so files that were separate programs before never share a translation unit. The program's group table
# lists each group's files relative to the source root.
function(_torvo_test_sources target group label startup)
  set(_sources)
  set(_relative)
  foreach(_s ${ARGN})
    get_filename_component(_abs ${_s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND _sources ${_abs})
    file(RELATIVE_PATH _file ${PROJECT_SOURCE_DIR} ${_abs})
    list(APPEND _relative ${_file})
    get_filename_component(_dir ${_abs} DIRECTORY)
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_dir})
    string(MAKE_C_IDENTIFIER "${group}_${_rel}" _key)
    get_property(_n TARGET ${target} PROPERTY TORVO_UNITY_COUNT_${_key})
    if(NOT _n)
      set(_n 0)
    endif()
    math(EXPR _batch "${_n} / ${TORVO_TEST_UNITY_BATCH}")
    math(EXPR _n "${_n} + 1")
    set_property(TARGET ${target} PROPERTY TORVO_UNITY_COUNT_${_key} ${_n})
    set_source_files_properties(${_abs} TARGET_DIRECTORY ${target}
      PROPERTIES UNITY_GROUP "${_key}_${_batch}")
  endforeach()
  target_sources(${target} PRIVATE ${_sources})
  set_property(TARGET ${target} APPEND PROPERTY TORVO_TEST_GROUPS ${group})
  set_property(TARGET ${target} PROPERTY TORVO_TEST_GROUP_FILES_${group} ${_relative})
  set_property(TARGET ${target} PROPERTY TORVO_TEST_GROUP_LABEL_${group} ${label})
  set(_startup_file "")
  if(startup)
    # A start-up shared by groups: compiled once into the program, in no group's file list.
    get_filename_component(_abs ${startup} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    target_sources(${target} PRIVATE ${_abs})
    file(RELATIVE_PATH _startup_file ${PROJECT_SOURCE_DIR} ${_abs})
  endif()
  set_property(TARGET ${target} PROPERTY TORVO_TEST_GROUP_STARTUP_${group} "${_startup_file}")
endfunction()

function(torvo_test_program)
  cmake_parse_arguments(P "ENGINE_MAIN" "NAME;LABEL;TIMEOUT" "" ${ARGN})
  if(NOT P_LABEL)
    set(P_LABEL unit)
  endif()
  if(NOT P_TIMEOUT)
    set(P_TIMEOUT ${TORVO_TEST_TIMEOUT})
  endif()
  _torvo_test_target(${P_NAME} ${P_LABEL} ${P_TIMEOUT})
  if(P_ENGINE_MAIN)
    set_property(TARGET ${P_NAME} PROPERTY TORVO_ENGINE_MAIN ON)
    target_link_libraries(${P_NAME} PRIVATE engine_testsupport)
  endif()
endfunction()

# Writes the group table of each test program (TestGroup, platform/appkit/testing/TestGroups.h): the name,
# the source files and the shared start-up file of every group.
function(_torvo_test_group_tables)
  get_property(_programs GLOBAL PROPERTY TORVO_TEST_PROGRAMS)
  foreach(_program ${_programs})
    get_property(_groups TARGET ${_program} PROPERTY TORVO_TEST_GROUPS)
    list(REMOVE_DUPLICATES _groups)
    set(_rows "")
    list(LENGTH _groups _count)
    foreach(_group ${_groups})
      get_property(_files TARGET ${_program} PROPERTY TORVO_TEST_GROUP_FILES_${_group})
      get_property(_startup TARGET ${_program} PROPERTY TORVO_TEST_GROUP_STARTUP_${_group})
      list(JOIN _files "\\n" _text)
      string(APPEND _rows "    {\"${_group}\", \"${_text}\", \"${_startup}\"},\n")
    endforeach()
    set(_table ${PROJECT_BINARY_DIR}/test_groups/${_program}.cpp)
    file(CONFIGURE OUTPUT ${_table} @ONLY CONTENT "// The test groups of ${_program}, written by the build (cmake/Torvo.cmake).
#include \"platform/appkit/testing/TestGroups.h\"

const TestGroup kTestGroups[] = {
${_rows}};
const int kTestGroupCount = ${_count};
")
    target_sources(${_program} PRIVATE ${_table})
  endforeach()
endfunction()

function(torvo_test)
  cmake_parse_arguments(T "NO_MAIN;WAITS" "NAME;LABEL;TIMEOUT;PROGRAM;STARTUP" "SOURCES;DEPS;DEFINITIONS" ${ARGN})
  if(T_NO_MAIN)
    message(FATAL_ERROR "${T_NAME}: every test program runs over the group main; a group's start-up goes in "
      "TORVO_TEST_STARTUP or TORVO_ENGINE_TEST_STARTUP (cmake/Torvo.cmake)")
  endif()
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${TORVO_TEST_TIMEOUT})
  endif()
  if(T_PROGRAM)
    set(_target ${T_PROGRAM})
    if(TARGET ${_target})
      get_property(_label TARGET ${_target} PROPERTY TORVO_TEST_LABEL)
      if((_label STREQUAL "stress") OR (T_LABEL STREQUAL "stress"))
        if(NOT _label STREQUAL T_LABEL)
          message(FATAL_ERROR "${T_NAME}: label ${T_LABEL} differs from test program ${_target} (${_label}): "
            "stress groups and the others go in programs of their own")
        endif()
      endif()
    else()
      _torvo_test_target(${_target} ${T_LABEL} ${T_TIMEOUT})
    endif()
  else()
    set(_target ${T_NAME})
    _torvo_test_target(${_target} ${T_LABEL} ${T_TIMEOUT})
    if("engine_testsupport" IN_LIST T_DEPS)
      # A program of one group over the engine test main.
      set_property(TARGET ${_target} PROPERTY TORVO_ENGINE_MAIN ON)
    endif()
  endif()
  if(T_WAITS)
    # The group's tests mostly wait (on local servers' timers and answers): its entry runs beside the
    # others (torvo_test_waits).
    torvo_test_waits(${_target}.${T_NAME})
  endif()
  if(T_LABEL STREQUAL "stress")
    set_property(GLOBAL APPEND PROPERTY TORVO_STRESS_TESTS ${_target})
  endif()
  _torvo_test_sources(${_target} ${T_NAME} ${T_LABEL} "${T_STARTUP}" ${T_SOURCES})
  target_link_libraries(${_target} PRIVATE ${T_DEPS})
  if(T_DEFINITIONS)
    target_compile_definitions(${_target} PRIVATE ${T_DEFINITIONS})
  endif()
endfunction()

function(torvo_group_targets)
  get_property(_libraries GLOBAL PROPERTY TORVO_MODULE_LIBRARIES)
  # The listed libraries that are not module libraries (the player's demo scripts).
  foreach(_library ${TORVO_SANITIZE_O0_LIBRARIES})
    if(TARGET ${_library} AND NOT _library IN_LIST _libraries)
      target_compile_options(${_library} PRIVATE $<$<CONFIG:Sanitize>:-O0>)
    endif()
  endforeach()
  foreach(_library ${_libraries})
    get_target_property(_dir ${_library} SOURCE_DIR)
    file(RELATIVE_PATH _dir ${PROJECT_SOURCE_DIR} ${_dir})
    string(REGEX REPLACE "/.*" "" _top "${_dir}")
    if((_library IN_LIST TORVO_SANITIZE_O0_LIBRARIES OR _top IN_LIST TORVO_SANITIZE_O0_FOLDERS)
       AND NOT _library IN_LIST TORVO_SANITIZE_O1_LIBRARIES)
      target_compile_options(${_library} PRIVATE $<$<CONFIG:Sanitize>:-O0>)
    endif()
  endforeach()
  _torvo_test_group_tables()
  _torvo_test_group_entries()
  _torvo_unity_library_batches()
  get_property(_stress GLOBAL PROPERTY TORVO_STRESS_TESTS)
  list(REMOVE_DUPLICATES _stress)
  add_custom_target(stress_tests)
  if(_stress)
    add_dependencies(stress_tests ${_stress})
  endif()
  get_property(_benches GLOBAL PROPERTY TORVO_BENCHES)
  add_custom_target(benches)
  if(_benches)
    add_dependencies(benches ${_benches})
  endif()
endfunction()

function(torvo_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench
    TORVO_TEST_CODE ON)
  if(TORVO_SANITIZE)
    # The sanitized tree builds its benchmarks on their own (target benches, ./dev bench-ci): one that
    # breaks fails that stage, and the tests still build and run.
    set_target_properties(${B_NAME} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  # In the sanitizer builds a benchmark only has to build and run once (./dev bench-ci), so its own code
  # compiles at -O0, as the tests' does; the optimised build measures.
  target_compile_options(${B_NAME} PRIVATE ${TORVO_WARNINGS} $<$<CONFIG:Sanitize>:-O0>)
  target_link_libraries(${B_NAME} PRIVATE ${B_DEPS} benchmark::benchmark Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY TORVO_BENCHES ${B_NAME})
endfunction()

# Marks the fuzz targets and the libraries they link, directly or through other libraries, with
# TORVO_FUZZ_HOOKS, which gives their compiles libFuzzer's coverage hooks (torvo_setup_toolchain).
function(torvo_fuzz_hooks)
  if(NOT TORVO_BUILD_FUZZ)
    return()
  endif()
  get_property(_todo GLOBAL PROPERTY TORVO_FUZZERS)
  set(_seen "")
  while(_todo)
    list(POP_FRONT _todo _target)
    if(_target MATCHES "^\\$<LINK_ONLY:(.*)>$")
      set(_target ${CMAKE_MATCH_1})
    endif()
    if(NOT TARGET ${_target} OR _target IN_LIST _seen)
      continue()
    endif()
    get_target_property(_imported ${_target} IMPORTED)
    get_target_property(_alias ${_target} ALIASED_TARGET)
    if(_alias)
      list(APPEND _todo ${_alias})
      continue()
    endif()
    if(_imported)
      continue()
    endif()
    list(APPEND _seen ${_target})
    get_target_property(_type ${_target} TYPE)
    get_target_property(_test_code ${_target} TORVO_TEST_CODE)
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      if(NOT _test_code)
        set_property(TARGET ${_target} PROPERTY TORVO_FUZZ_HOOKS ON)
      endif()
      get_target_property(_deps ${_target} LINK_LIBRARIES)
      if(_deps)
        list(APPEND _todo ${_deps})
      endif()
    endif()
    get_target_property(_deps ${_target} INTERFACE_LINK_LIBRARIES)
    if(_deps)
      list(APPEND _todo ${_deps})
    endif()
  endwhile()
  list(LENGTH _seen _count)
  message(STATUS "libFuzzer's coverage hooks: the fuzz targets and the ${_count} targets they link")
endfunction()

# In the fuzz build (TORVO_BUILD_FUZZ, clang: the sanitized tree of ./dev test) the target is a libFuzzer
# program in <build>/fuzz. In every other build the same harness is linked with fuzz/ReplayMain.cpp into
# <name>_replay. Either way the CTest <name>.corpus (label unit) runs each file of the corpus through the
# entry point once (cmake/replay-corpus.sh gives the libFuzzer program the files one by one); a corpus
# input that crashes or trips a sanitizer then fails the ordinary test run.
function(torvo_fuzz)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;DEPS" ${ARGN})
  if(NOT F_CORPUS)
    string(REGEX REPLACE "^fuzz_" "" _corpus_name "${F_NAME}")
    set(F_CORPUS ${PROJECT_SOURCE_DIR}/fuzz/corpus/${_corpus_name})
  endif()
  if(TORVO_BUILD_FUZZ)
    add_executable(${F_NAME} ${F_SOURCES})
    target_compile_options(${F_NAME} PRIVATE ${TORVO_WARNINGS})
    set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${F_NAME} PRIVATE ${F_DEPS})
    set_property(GLOBAL APPEND PROPERTY TORVO_FUZZERS ${F_NAME})
    add_test(NAME ${F_NAME}.corpus
      COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/replay-corpus.sh $<TARGET_FILE:${F_NAME}> ${F_CORPUS})
    set_tests_properties(${F_NAME}.corpus PROPERTIES LABELS unit TIMEOUT ${TORVO_TEST_TIMEOUT})
  else()
    set(_replay ${F_NAME}_replay)
    if(NOT TARGET torvo_fuzz_replay_main)
      # One compile of the replay main for every target.
      add_library(torvo_fuzz_replay_main OBJECT ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
      target_compile_options(torvo_fuzz_replay_main PRIVATE ${TORVO_WARNINGS})
    endif()
    add_executable(${_replay} ${F_SOURCES})
    target_compile_options(${_replay} PRIVATE ${TORVO_WARNINGS})
    set_target_properties(${_replay} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
    target_link_libraries(${_replay} PRIVATE torvo_fuzz_replay_main ${F_DEPS})
    add_test(NAME ${F_NAME}.corpus COMMAND ${_replay} ${F_CORPUS})
    set_tests_properties(${F_NAME}.corpus PROPERTIES LABELS unit TIMEOUT ${TORVO_TEST_TIMEOUT})
  endif()
endfunction()
