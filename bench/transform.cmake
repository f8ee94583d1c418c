# World-space queries of transform hierarchies: the world position of every node of a 1,000-node
# hierarchy after one change at its root, for a bushy, a random and a chain-shaped hierarchy.
torvo_bench(NAME transform_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/transform_bench.cpp
  DEPS engine_objects)
