# The player loop: the frame's ordered steps, the 49-slot hook table and the services it calls.
torvo_sources(TARGET engine_player SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PlayerLoop.cpp)
# The frame applies the screen manager's pending requests.
target_link_libraries(engine_player PUBLIC engine_textures_screen)

torvo_test(NAME engine_player_playerloop_tests PROGRAM engine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/playerloop/PlayerLoopTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/playerloop/PlayerLoopTests.cpp
  DEPS engine_player engine_testsupport)
