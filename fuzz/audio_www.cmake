# A clip fed from a download: outside bytes arrive in steps of pseudo-random sizes (the first byte seeds
# them) while the kit opens, streams and mixes the clip, or the clip is destroyed while it arrives;
# corpus (corpus/audio_www/) is the kit's WAV test writer's files behind a step seed, inputs capped at
# 64 KiB.
torvo_fuzz(NAME fuzz_audio_www SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_www_fuzz.cpp DEPS engine_audio)
