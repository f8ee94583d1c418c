# CRC-32 of the engine against zlib's.
find_package(ZLIB REQUIRED)
torvo_bench(NAME hash_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hash_bench.cpp
  DEPS engine_core ZLIB::ZLIB)
if(TORVO_MOLD)
  # See engine/core/utilities/data.cmake: keeps mold 1.10 from emitting an unaligned RELRO segment.
  target_link_options(hash_bench PRIVATE -Wl,-z,separate-loadable-segments)
endif()
