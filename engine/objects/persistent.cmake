# The persistent manager: instance IDs of objects in engine object files, loading objects on demand
# when a reference is dereferenced, bulk loads for the loading thread and their integration, file
# references in reference transfers, unloading files; the path-name manager, the built-in resource
# paths and the preload data class.
torvo_sources(TARGET engine_objects SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PersistentManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataDigests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PathNamePersistentManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ObjectFileWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BuiltinResources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreloadData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreloadServices.cpp)
# Engine object files are found and read through the file system and the asynchronous read manager.
target_link_libraries(engine_objects PUBLIC engine_files)

torvo_test(NAME engine_objects_persistent_tests PROGRAM engine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/persistent/PersistentTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/persistent/PersistentManagerTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/persistent/DataDigestsTests.cpp
  DEPS engine_objects engine_testsupport)
# Their file-local names clash with neighbours' in a unity batch.
torvo_unity_skip(engine_objects PersistentManager.cpp BuiltinResources.cpp)
