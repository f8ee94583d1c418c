# The atlas sprites: 1,000 glyph quads laid out through SpriteText against a hand-written loop that fills
# the same vertex, UV and index arrays into one engine mesh (goal: at most 2 times), and the script-side
# work of one menu frame (300 atlas sprites sized for layout, two animations, a counter text) against
# the 16.67 ms of a frame (goal: below 5 %).
torvo_bench(NAME game_sprites_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_sprites_bench.cpp
  DEPS game engine_meshes engine_physics engine_startup platform_runtime_lib)
target_include_directories(game_sprites_bench PRIVATE ${PROJECT_SOURCE_DIR})
