# Schedule-and-wait overhead of the engine's job queue against a plain std::thread pool, and one
# parallel-for of tiny jobs against a plain atomic-index pool and TBB (bench only).
torvo_bench(NAME jobs_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/jobs_bench.cpp
  DEPS engine_core)
find_package(TBB QUIET)
if(TBB_FOUND)
  target_link_libraries(jobs_bench PRIVATE TBB::tbb)
  target_compile_definitions(jobs_bench PRIVATE TORVO_BENCH_HAVE_TBB=1)
endif()
