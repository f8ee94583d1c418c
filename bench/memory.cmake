# The labelled allocators against the C library's malloc/free: small-block churn and the
# per-frame temporary (label 1) stack.
torvo_bench(NAME memory_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/memory_bench.cpp
  DEPS engine_core)
