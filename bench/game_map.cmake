# The map carousel's frame with 60 episode items: the scroll of its pivot (the selected item found anew)
# and each item's scale by its distance from the centre (its collider on from 0.98), against a
# hand-written loop that reads the same item positions and computes the same scales into an array
# (goal at most 1.5x).
torvo_bench(NAME game_map_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_map_bench.cpp
  DEPS game engine_physics engine_startup platform_runtime_lib)
target_include_directories(game_map_bench PRIVATE ${PROJECT_SOURCE_DIR})
