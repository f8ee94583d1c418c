# The asynchronous texture upload: reads through the asynchronous read manager into a ring buffer,
# uploads on the main thread within a per-frame time slice.
torvo_sources(TARGET engine_gfx SOURCES ${CMAKE_CURRENT_LIST_DIR}/upload/AsyncUploadManager.cpp)

torvo_test(NAME engine_gfx_upload_tests PROGRAM engine_e2e_tests LABEL e2e
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/upload/tests/UploadTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/upload/tests/AsyncUploadTests.cpp
  DEPS engine_gfx engine_testsupport)
