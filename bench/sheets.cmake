# Property sheets: FindVectorOffset on a 32-property sheet against absl::flat_hash_map lookups of the same
# names (goal: at most 1.0x), and WriteFlat + ReadFlat of a 2 KiB sheet against memcpy (goal: at most 2x).
find_package(absl REQUIRED)
torvo_bench(NAME sheets_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sheets_bench.cpp
  DEPS engine_shaders engine_core absl::flat_hash_map)
