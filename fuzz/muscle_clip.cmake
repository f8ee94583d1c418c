# Muscle-clip blobs over arbitrary bytes: the blob read by each reader into a clip's chained allocator,
# then sampling at five times, forward and back, then an animation set over the clip with bindings made
# from the input, evaluated at three times (values, start, stop and reference values, root motion), and a clip
# playable of it evaluated at three times, alone and under a mixer, a layer mixer and a pose playable. The
# starting corpus in corpus/muscle_clip/ is writer output,
# made again by engine_animation_clip_tests (ClipCorpus) when TORVO_MUSCLE_CLIP_CORPUS names the folder.
# Inputs are capped at 256 KiB.
torvo_fuzz(NAME fuzz_muscle_clip SOURCES ${CMAKE_CURRENT_LIST_DIR}/muscle_clip_fuzz.cpp DEPS engine_animation)
