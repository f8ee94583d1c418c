# 200 legacy animation components each cross-fading two states of 20 position curves, one tick, against
# a hand-written loop over the same curves that blends by weight and sets the transforms. Goal: the
# components' tick takes 1.5 times the hand-written loop's time or less.
torvo_bench(NAME legacy_animation_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/legacy_animation_bench.cpp
  DEPS engine_animation)
target_include_directories(legacy_animation_bench PRIVATE ${PROJECT_SOURCE_DIR})
