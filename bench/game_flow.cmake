# The game from its title as its pilots play it headless (samples/game.txt): each screen's frame time and
# main-thread CPU time against an empty frame of the same size, the start-up to the title's first frame.
torvo_bench(NAME game_flow_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_flow_bench.cpp
  DEPS torvo_demoscripts engine_startup engine_gfx_opengles platform_gles Classes game)
target_include_directories(game_flow_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(game_flow_bench PRIVATE ${TORVO_WARNINGS})
target_compile_definitions(game_flow_bench PRIVATE TORVO_DATABUILDER="$<TARGET_FILE:torvo_databuilder>"
  TORVO_SAMPLES="${PROJECT_SOURCE_DIR}/samples")
add_dependencies(game_flow_bench torvo_databuilder)
