# A forward-lit frame's light work over 2,000 renderers (1 directional, 8 point and 8 spot lights): light
# setup, per-renderer light lists and light blocks at 0 and 7 workers, against a brute force of the same
# tests (goal: at most 0.5x with 7 workers, 1.2x with 0) and the same frame unlit (reported).
torvo_bench(NAME renderloops_lights_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/renderloops_lights_bench.cpp
  DEPS engine_renderloops engine_camera engine_core)
