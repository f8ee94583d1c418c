# 10,000 light-probe lookups at coherent positions (a path through a grid of probes), each walk starting
# at the cell the last one found, against a brute-force scan of every tetrahedron for each position
# (goal: at most 0.05x of it).
torvo_bench(NAME renderloops_light_probes_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/renderloops_light_probes_bench.cpp
  DEPS engine_camera engine_core)
