# Render-loop share: sorting 10,000 and 100,000 depth-pass entries with the pass's introsort against
# std::sort by the same key (goal: at or ahead).
torvo_bench(NAME renderloops_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/renderloops_sort_bench.cpp
  DEPS engine_renderloops engine_core)
