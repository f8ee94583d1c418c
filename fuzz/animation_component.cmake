# Legacy animation components over arbitrary bytes: the streamed, byte-swapped and type-tree readers of
# the stored record (the tree stamped with versions 1 to 3), then states built from the read clip
# references with a fixed set of clips, played, faded, queued, ticked and sampled on a small hierarchy.
# The starting corpus in corpus/animation_component/ is writer output, made by engine_animation_component_tests
# (ComponentCorpus) when TORVO_ANIMATION_COMPONENT_CORPUS names the folder. Inputs are capped at 64 KiB.
torvo_fuzz(NAME fuzz_animation_component SOURCES ${CMAKE_CURRENT_LIST_DIR}/animation_component_fuzz.cpp
  DEPS engine_animation)
