# Schedule-and-wait overhead of the engine's job queue against a plain std::thread pool.
torvo_bench(NAME jobs_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/jobs_bench.cpp
  DEPS engine_core)
