# The persistent manager: instance IDs of objects in engine object files, loading objects on demand
# when a reference is dereferenced, file references in reference transfers, and unloading files.
torvo_sources(TARGET engine_objects SOURCES ${CMAKE_CURRENT_LIST_DIR}/PersistentManager.cpp)

torvo_test(NAME engine_objects_persistent_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/persistent/PersistentTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/support/LogCapture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/persistent/PersistentManagerTests.cpp
  DEPS engine_objects
  NO_MAIN)
