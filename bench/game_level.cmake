# The level: one frame of the level's game code (the level manager and its mode, the building screen,
# the touch camera, the HUD panel and the scene's other scripts, timed on the behaviour managers'
# passes of the player loop) on the data builder's level road, loaded through the player's start-up
# stages on the null graphics device with the shell's touch table on the headless back end: in the
# building state with a drag from the part panel under way and in the running state following a
# 20-part vehicle that the play command assembled, without the physics step or rendering (goal: at
# most 2 % of a 16.67 ms frame).
torvo_bench(NAME game_level_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_level_bench.cpp
  DEPS torvo_demoscripts engine_startup Classes game)
target_include_directories(game_level_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(game_level_bench PRIVATE ${TORVO_WARNINGS})
target_compile_definitions(game_level_bench PRIVATE TORVO_DATABUILDER="$<TARGET_FILE:torvo_databuilder>"
  TORVO_SAMPLES="${PROJECT_SOURCE_DIR}/samples")
add_dependencies(game_level_bench torvo_databuilder)
