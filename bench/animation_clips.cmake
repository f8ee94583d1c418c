# Muscle-clip sampling against a hand-written Hermite loop over the same keys, and writes through bound
# curves against direct stores.
torvo_bench(NAME animation_clips_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/animation_clips_bench.cpp
  DEPS engine_animation)
