# 64 MiB of texture levels through the asynchronous upload ring against pread plus memcpy of the file.
torvo_bench(NAME gfx_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gfx_bench.cpp
  DEPS engine_gfx engine_files engine_core)
