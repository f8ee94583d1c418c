# Animation clips over arbitrary bytes: the streamed, byte-swapped and type-tree-matching readers of the
# clip, then its range, length, humanoid test and muscle-clip look-ups. The starting corpus in
# corpus/animation_clip/ is writer output, made again by engine_animation_clip_tests (ClipCorpus) when
# TORVO_ANIMATION_CLIP_CORPUS names the folder. Inputs are capped at 1 MiB.
torvo_fuzz(NAME fuzz_animation_clip SOURCES ${CMAKE_CURRENT_LIST_DIR}/animation_clip_fuzz.cpp DEPS engine_animation)
