# Component requirement, conflict and multiple-instance rules.
torvo_sources(TARGET engine_objects SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ComponentRules.cpp)

torvo_test(NAME engine_objects_componentrules_tests PROGRAM engine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/ComponentRulesTests.cpp
  DEPS engine_objects engine_testsupport)
