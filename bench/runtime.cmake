# The script runtime: an internal call through its slot against a direct call, managed
# allocation against malloc, and invocation by reflection (with a boxed result, without a result,
# and the boxing alone) against a direct virtual call, and the collector's own allocation of a
# box-sized block, the least a fresh boxed result costs.
torvo_bench(NAME runtime_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/runtime_bench.cpp
  DEPS platform_runtime)
