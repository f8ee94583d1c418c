# The target frame rate and the player's frame statistics record.
torvo_sources(TARGET engine_player SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameStats.cpp)

torvo_test(NAME engine_player_framestats_tests PROGRAM engine_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/framestats/FrameStatsTests.cpp
  DEPS engine_player)
