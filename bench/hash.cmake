# CRC-32 of the engine against zlib's.
find_package(ZLIB REQUIRED)
torvo_bench(NAME hash_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hash_bench.cpp
  DEPS engine_core ZLIB::ZLIB)
