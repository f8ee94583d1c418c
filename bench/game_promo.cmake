# The cross-promotion drawer's font files: reading a 256-glyph font (one other chunk, then the glyph
# chunk) through promo::ReadFontFile against a hand-written reader of the same chunks into the same
# records (goal: at most 1.3 times). Laying out a drawer of 40 items and building its icon and overlay
# quads against a hand-written loop making the same 80 engine meshes (goal: at most 1.5 times).
torvo_bench(NAME game_promo_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_promo_bench.cpp
  DEPS game engine_meshes engine_physics engine_startup platform_runtime_lib)
target_include_directories(game_promo_bench PRIVATE ${PROJECT_SOURCE_DIR})
