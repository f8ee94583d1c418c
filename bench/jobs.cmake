# Schedule-and-wait overhead of the engine's job queue against a plain std::thread pool, and one
# parallel-for of tiny jobs against a plain atomic-index pool, TBB (grain 1 with the simple partitioner, and
# its default auto partitioner) and the same jobs as one serial loop, inlined and through a pointer.
torvo_bench(NAME jobs_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/jobs_bench.cpp
  DEPS engine_core)
find_package(TBB QUIET)
if(TBB_FOUND)
  target_link_libraries(jobs_bench PRIVATE TBB::tbb)
  target_compile_definitions(jobs_bench PRIVATE TORVO_BENCH_HAVE_TBB=1)
endif()

# A physics-like step per frame (one 0.24 ms job and its completion job, the main thread helping
# until it is done) at 0, 1 and 7 workers: wall time against the work's CPU time.
torvo_bench(NAME jobs_step_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/jobs_step_bench.cpp
  DEPS engine_core)
