# The level objects: (a) the bird's launch aim, the trajectory search of 100 birds on their rigid bodies
# through the game's bird, against a hand-written float loop of the same simulation steps in the same
# binary (goal: at most 1.3 times); (b) the rounded cap mesh rebuilt at 101 segments into its engine
# mesh, against a hand-written vertex and index fill of the same band into one engine mesh (goal: at
# most 1.5 times).
torvo_bench(NAME game_level_objects_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_level_objects_bench.cpp
  DEPS game engine_physics engine_meshes engine_shaders engine_startup platform_runtime_lib)
target_include_directories(game_level_objects_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(game_level_objects_bench PRIVATE ${TORVO_WARNINGS})
