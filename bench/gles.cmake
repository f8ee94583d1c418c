# The OpenGL ES layer on the software driver: draws through the state cache against the same calls with the
# cache off, and uniform-block updates through the block set and buffer pool against a new GL buffer per update.
torvo_bench(NAME gles_bench SOURCES gles_bench.cpp
  DEPS engine_gfx_opengles platform_gles platform_appkit engine_core)
