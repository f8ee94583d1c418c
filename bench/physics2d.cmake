# 500 dynamic boxes dropped onto 50 static boxes with 20 kinematic triggers sweeping through, 500 steps
# of 0.02: the engine's 2D step (trigger pairs without a dynamic body, pose write-back, message
# dispatch) against a bare b2World::Step over the same bodies, and the trigger-pair search alone; polygon
# decomposition against GLU's triangulation alone, the outline of a 256 x 256 region, and 2D ray casts
# against Box2D's own closest-hit cast.
torvo_bench(NAME physics2d_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/physics2d_bench.cpp
  DEPS engine_physics2d engine_player engine_startup_stages engine_textures platform_tess)
