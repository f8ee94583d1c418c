# Serialized files: an opened engine object file that reads single objects into
# engine objects (the format itself is engine_serialize's SerializedFileFormat).
torvo_sources(TARGET engine_objects SOURCES ${CMAKE_CURRENT_LIST_DIR}/SerializedFile.cpp)

torvo_test(NAME engine_objects_serializedfile_tests PROGRAM engine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/serializedfile/SerializedFileTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/serializedfile/SerializedFileTests.cpp
  DEPS engine_objects engine_testsupport)
