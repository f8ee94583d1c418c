# The Metal device's constant-buffer ring: the per-draw constant writes of a frame of 1,000 draws (two
# matrices a draw, each draw's block copied forward as the device does) against memcpy into a flat buffer.
torvo_bench(NAME metal_ring_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/metal_ring_bench.cpp
  DEPS engine_gfx_metal platform_metal platform_gles platform_appkit)

# The Metal device's frame: 1,000 DrawBuffers with a new world matrix each, from BeginFrame to PresentFrame,
# against the same frame recorded with the Metal layer's calls directly.
torvo_bench(NAME metal_device_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/metal_device_bench.cpp
  DEPS engine_gfx_metal engine_gfx engine_shaders engine_core platform_metal platform_gles platform_appkit)
