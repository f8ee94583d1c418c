# The force computation of the thrust and wing parts: 200 wings' lift (the angle of attack against the
# chord, the part's curve, the 100 cap) and 200 thrust parts' push strength over a run's phases, per fixed
# step, through the parts' own members against a hand-written loop of the same formulas over a plain
# table of the curve (goal at most 1.3 times).
torvo_bench(NAME game_part_forces_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_part_forces_bench.cpp
  DEPS game)
target_include_directories(game_part_forces_bench PRIVATE ${PROJECT_SOURCE_DIR})
