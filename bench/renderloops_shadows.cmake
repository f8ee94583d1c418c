# Shadow caster culling of 10,000 renderers for one directional light at 0 and 7 workers, against a
# single-threaded brute force of the same sphere, plane and caster tests (goal: at most 0.5x with 7
# workers).
torvo_bench(NAME renderloops_shadows_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/renderloops_shadows_bench.cpp
  DEPS engine_camera engine_core)
