# Culling 10,000 renderers of one camera (random boxes, 32 layers with layer distances, level-of-detail
# groups) and building their render nodes, at 1 worker and at the machine's worker count.
torvo_bench(NAME culling_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/culling_bench.cpp
  DEPS engine_camera engine_core)
