# The OpenGL ES layer on the software driver: draws through the state cache against the same calls with the
# cache off, and uniform-block updates through the block set and buffer pool against a new GL buffer per update.
torvo_bench(NAME gles_bench SOURCES gles_bench.cpp
  DEPS engine_gfx_opengles platform_gles platform_appkit engine_core)

# Skinning of 10,000 four-bone vertices through transform feedback on the software driver (two rasteriser
# threads) against the CPU skinning loop of the same mesh, the read-back of the results left out.
torvo_bench(NAME gles_skinning_bench SOURCES gles_skinning_bench.cpp
  DEPS engine_meshes engine_gfx_opengles engine_gfx platform_gles engine_core)
