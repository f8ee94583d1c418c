# The preload manager ("TorvoPreload" thread) and its load operations: library engine_preload. Its
# operations are async operations of the player and its scene steps call the player's scene manager, so
# it sits above engine_player; the player reaches it only through the scene-load factory it is given.
add_library(engine_preload STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PreloadManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoadOperation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreloadSceneServices.cpp)
target_include_directories(engine_preload PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_options(engine_preload PRIVATE ${TORVO_WARNINGS})
target_link_libraries(engine_preload PUBLIC engine_player engine_objects engine_files engine_core)

torvo_test(NAME engine_objects_preload_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/preload/PreloadTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/preload/PreloadTestFiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/preload/PreloadManagerTests.cpp
  DEPS engine_preload engine_testsupport
  NO_MAIN)
