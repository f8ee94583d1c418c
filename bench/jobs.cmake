# Schedule-and-wait overhead of the engine's job queue against a plain std::thread pool.
torvo_bench(NAME jobs_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/jobs_bench.cpp
  DEPS engine_core)
if(TORVO_MOLD)
  # See engine/core/utilities/data.cmake: keeps mold 1.10 from emitting an unaligned RELRO segment.
  target_link_options(jobs_bench PRIVATE -Wl,-z,separate-loadable-segments)
endif()
