# Meshes on the GPU: 10,000 dynamic-vertex-buffer chunks (4 vertices, 6 indices) got, written, released and
# drawn per frame through the OpenGL ES device into an 8 x 8 target; and the vertex formats' declaration cache
# against a std::map lookup of the same keys. The frame's bare GL calls run beside it as the driver's share.
torvo_bench(NAME meshgpu_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/meshgpu_bench.cpp
  DEPS engine_meshes engine_gfx_opengles engine_shaders engine_gfx platform_gles engine_core)
