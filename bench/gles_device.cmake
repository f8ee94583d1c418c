# The OpenGL ES device on the software driver: 1,000 DrawBuffers of a 24-vertex mesh, each with a new world
# matrix, into a 64 x 64 render texture, against the same draws made as raw GL calls.
torvo_bench(NAME gles_device_bench SOURCES gles_device_bench.cpp
  DEPS engine_gfx_opengles engine_shaders engine_gfx platform_gles engine_core)
