# The light record read from outside bytes (native and byte-swapped stream forms), its load-time check and
# the shared light data it fills, then light gathering over that data: a NaN must never reach the shared
# record. Starting corpus in corpus/light_records/, written by SceneCullingCore.LightRecords... with
# TORVO_WRITE_FUZZ_CORPUS set; inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_light_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/light_records_fuzz.cpp
  DEPS engine_camera engine_objects)
