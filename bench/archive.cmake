# Reading an LZ4 archive through the storage reader against LZ4_decompress_safe over the same blocks.
find_library(TORVO_BENCH_LZ4_LIBRARY lz4 REQUIRED)
torvo_bench(NAME archive_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/archive_bench.cpp
  DEPS engine_files ${TORVO_BENCH_LZ4_LIBRARY})
