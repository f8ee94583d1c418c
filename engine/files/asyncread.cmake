# The asynchronous read manager: one worker thread serving file-range reads through the file system,
# with a cache of five open files; the streamed-resource description is header-only.
torvo_sources(TARGET engine_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/AsyncReadManager.cpp)

torvo_test(NAME engine_files_asyncread_tests PROGRAM engine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/FilesTestSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/asyncread/AsyncReadManagerTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/asyncread/StreamedResourceTests.cpp
  DEPS engine_files engine_serialize)
