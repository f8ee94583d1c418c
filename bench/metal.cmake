# The Metal device's constant-buffer ring: the per-draw constant writes of a frame of 1,000 draws (two
# matrices a draw, each draw's block copied forward as the device does) against memcpy into a flat buffer.
torvo_bench(NAME metal_ring_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/metal_ring_bench.cpp
  DEPS engine_gfx_metal platform_metal platform_gles platform_appkit)
