# The level: one frame of the level's game code (the level controller, its mode object, the build
# screen) in the building state with a drag under way and in the running state with a 20-part vehicle,
# without physics or rendering (goal: at most 2 % of a 16.67 ms frame).
torvo_bench(NAME game_level_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_level_bench.cpp
  DEPS game engine_physics engine_startup platform_runtime_lib)
target_include_directories(game_level_bench PRIVATE ${PROJECT_SOURCE_DIR})
