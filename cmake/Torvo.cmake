# Build helpers shared by every module folder.
#
#   torvo_module([NAME n] SOURCES a.cpp ... [DEPS lib ...] [PUBLIC_DEPS lib ...])
#       One static library per module folder, named after its path
#       (engine/core -> engine_core) unless NAME is given.
#   torvo_sources(TARGET t SOURCES a.cpp ...)
#       Adds sources of a sub-folder to its module's library.
#   torvo_test(NAME n SOURCES t.cpp ... DEPS lib ... [LABEL unit|e2e|stress] [NO_MAIN])
#       A GoogleTest executable registered with CTest and labelled.
#   torvo_bench(NAME n SOURCES b.cpp ... DEPS lib ...)
#   torvo_fuzz(NAME n SOURCES f.cpp ... DEPS lib ... [CORPUS dir])

set(TORVO_WARNINGS -Wall -Wextra)

macro(torvo_setup_toolchain)
  find_program(TORVO_CCACHE ccache)
  if(TORVO_CCACHE)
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
    add_compile_options(-fsanitize=${_torvo_san} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${_torvo_san})
    # The engine's replacement of global new/delete stays out of sanitizer
    # builds so the sanitizer's own allocator sees every block.
    add_compile_definitions(TORVO_SANITIZER_BUILD=1)
  endif()
  if(TORVO_BUILD_FUZZ)
    # Every library of the fuzz build carries libFuzzer's coverage hooks, so the fuzzer sees the edges
    # of the code under test and not only those of the harness; the harness links the engine itself.
    add_compile_options(-fsanitize=fuzzer-no-link)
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
  set(TORVO_CURRENT_MODULE ${_name} PARENT_SCOPE)
endfunction()

function(torvo_sources)
  cmake_parse_arguments(S "" "TARGET" "SOURCES" ${ARGN})
  target_sources(${S_TARGET} PRIVATE ${S_SOURCES})
endfunction()

function(torvo_test)
  cmake_parse_arguments(T "NO_MAIN" "NAME;LABEL;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_compile_options(${T_NAME} PRIVATE ${TORVO_WARNINGS})
  # Every test program runs with a temporary HOME and application root of its own.
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} platform_appkit_testhome GTest::gmock Threads::Threads)
  if(NOT T_NO_MAIN)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  else()
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest)
  endif()
  gtest_discover_tests(${T_NAME}
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
    DISCOVERY_TIMEOUT 60)
endfunction()

function(torvo_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  target_link_libraries(${B_NAME} PRIVATE ${B_DEPS} benchmark::benchmark Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY TORVO_BENCHES ${B_NAME})
endfunction()

# In the fuzz build (TORVO_BUILD_FUZZ, clang) the target is a libFuzzer program in <build>/fuzz. In
# every other build the same harness is linked with fuzz/ReplayMain.cpp into <name>_replay and registered
# as the CTest <name>.corpus (label unit), which runs each file of the corpus through the same entry point
# once; a corpus input that crashes or trips a sanitizer then fails the ordinary test run.
function(torvo_fuzz)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;DEPS" ${ARGN})
  if(NOT F_CORPUS)
    string(REGEX REPLACE "^fuzz_" "" _corpus_name "${F_NAME}")
    set(F_CORPUS ${PROJECT_SOURCE_DIR}/fuzz/corpus/${_corpus_name})
  endif()
  if(TORVO_BUILD_FUZZ)
    add_executable(${F_NAME} ${F_SOURCES})
    set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${F_NAME} PRIVATE ${F_DEPS})
    set_property(GLOBAL APPEND PROPERTY TORVO_FUZZERS ${F_NAME})
  else()
    set(_replay ${F_NAME}_replay)
    add_executable(${_replay} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    set_target_properties(${_replay} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
    target_link_libraries(${_replay} PRIVATE ${F_DEPS})
    add_test(NAME ${F_NAME}.corpus COMMAND ${_replay} ${F_CORPUS})
    set_tests_properties(${F_NAME}.corpus PROPERTIES LABELS unit TIMEOUT 300)
  endif()
endfunction()
