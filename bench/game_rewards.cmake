# The reward effects per frame: 1,000 flying coins steered by the flying reward collector and three
# counters counting one step each through the animated counter, against a hand-written loop moving the
# same transforms and making the same number texts (goal: at most 2 times); the frame's share of a
# 16.67 ms frame is reported as a counter (goal: below 5 %).
torvo_bench(NAME game_rewards_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_rewards_bench.cpp
  DEPS game engine_startup platform_runtime_lib)
target_include_directories(game_rewards_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(game_rewards_bench PRIVATE ${TORVO_WARNINGS})
