# The loot wheel's draw and spin plan: 100,000 ChooseReward draws over the wheel's seven slots against a
# hand-written cumulative pick over the same weights (goal: within 1.3x), and a spin plan with its braking
# steps (braking distance, cruise plan, the braking loop) against a hand-written loop of the same
# kinematics (goal: within 1.5x).
torvo_bench(NAME game_liveops_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_liveops_bench.cpp
  DEPS game)
target_include_directories(game_liveops_bench PRIVATE ${PROJECT_SOURCE_DIR})
