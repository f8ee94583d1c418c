# The level's props: (a) the prop mesh batcher merging the visuals of 500 props against a hand-written fill
# of the same vertices, weights and bind poses into one Mesh (goal at most 1.5x); (b) the scene mesh batcher
# over 200 tagged meshes of two materials against the engine's CombineMeshes called directly on the same
# groups and batches (goal at most 1.2x).
torvo_bench(NAME game_props_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_props_bench.cpp
  DEPS game engine_meshes engine_shaders engine_startup platform_runtime_lib)
target_include_directories(game_props_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(game_props_bench PRIVATE ${TORVO_WARNINGS})
