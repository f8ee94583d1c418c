# One forward frame of 2,000 unlit quads (4 materials, 2 sorting layers) through the player's start-up:
# culling, node build, the render-loop driver and the forward loop, through the OpenGL ES device into an
# 8 x 8 target, at 0 and 1 workers; reports draws and SetPass calls per frame.
torvo_bench(NAME forwardframe_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/forwardframe_bench.cpp
    ${PROJECT_SOURCE_DIR}/engine/renderloops/tests/ForwardFrameSupport.cpp
    ${PROJECT_SOURCE_DIR}/engine/shaders/tests/ShaderObjectSupport.cpp
  DEPS engine_renderloops engine_startup engine_gfx_opengles platform_gles engine_shaders_parser engine_serialize)
