# Logging, command line, strings and formatting, callback lists and registered statics.
torvo_sources(TARGET engine_core SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Logging.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunFailure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineString.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CallbackArray.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegisteredStatic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SharedConstantStrings.cpp)

# Random identifiers come from the platform's UUID generator.
find_library(TORVO_UUID_LIBRARY uuid REQUIRED)
target_link_libraries(engine_core PUBLIC ${TORVO_UUID_LIBRARY})

torvo_test(NAME engine_core_utilities_text_tests PROGRAM engine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/Logging_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/CommandLine_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/Format_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/EngineString_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/CallbackArray_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/RegisteredStatic_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/SharedConstantStrings_tests.cpp
  DEPS engine_core)
