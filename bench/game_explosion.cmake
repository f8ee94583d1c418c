# The level's explosive prop going off over 200 rigid bodies (each pushed by its share of the blast, the
# force falling off with distance and scaled for light bodies) through the game's explosion, against a
# hand-written OverlapSphere and impulse loop over the same bodies (goal: at most 1.3 times).
torvo_bench(NAME game_explosion_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_explosion_bench.cpp
  DEPS game engine_physics engine_meshes engine_shaders engine_startup platform_runtime_lib)
target_include_directories(game_explosion_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(game_explosion_bench PRIVATE ${TORVO_WARNINGS})
