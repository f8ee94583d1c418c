# The labelled allocators against the C library's malloc/free: small-block churn and the
# per-frame temporary (label 1) stack.
torvo_bench(NAME memory_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/memory_bench.cpp
  DEPS engine_core)
if(TORVO_MOLD)
  # See engine/core/utilities/data.cmake: keeps mold 1.10 from emitting an unaligned RELRO segment.
  target_link_options(memory_bench PRIVATE -Wl,-z,separate-loadable-segments)
endif()
