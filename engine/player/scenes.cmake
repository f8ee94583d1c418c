# The runtime scene manager: scene records, root lists, kept objects, per-scene settings managers.
torvo_sources(TARGET engine_player SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeSceneManager.cpp ${CMAKE_CURRENT_LIST_DIR}/SceneBundlePathLookup.cpp)
target_link_libraries(engine_player PUBLIC engine_camera)

torvo_test(NAME engine_player_scenes_tests PROGRAM engine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/scenes/ScenesTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/scenes/RuntimeSceneManagerTests.cpp
  DEPS engine_player engine_testsupport)
# Its scene manager is created at start-up wherever its object is linked, and then hears the global scene
# events; on its own, it joins only the programs that use it.
torvo_unity_skip(engine_player ${CMAKE_CURRENT_LIST_DIR}/RuntimeSceneManager.cpp)
