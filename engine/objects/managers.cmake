# Managers and their 27-slot context, named objects, and the serialized form of transforms with the
# repair pass after a read.
torvo_sources(TARGET engine_objects SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GameManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NamedObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transform/TransformSerialization.cpp)

torvo_test(NAME engine_objects_managers_tests PROGRAM engine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/managers/ManagersTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/managers/ManagersTestClasses.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ObjectsTestSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/managers/GameManagerTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/managers/TransformSerializationTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/managers/NamedObjectTests.cpp
  DEPS engine_objects engine_testsupport)
