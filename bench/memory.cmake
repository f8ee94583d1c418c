# The labelled allocators against the C library's malloc/free: small-block churn, the per-frame
# temporary (label 1) stack and the mixed default-heap workload at 1 and 8 threads.
torvo_bench(NAME memory_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/memory_bench.cpp
  DEPS engine_core)
target_include_directories(memory_bench PRIVATE ${PROJECT_SOURCE_DIR})

# mimalloc replaces malloc process-wide when linked, so its reference rows have their own program.
find_package(mimalloc QUIET)
if(mimalloc_FOUND)
  torvo_bench(NAME memory_mimalloc_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/memory_mimalloc_bench.cpp
    DEPS mimalloc)
  target_include_directories(memory_mimalloc_bench PRIVATE ${PROJECT_SOURCE_DIR})
endif()
