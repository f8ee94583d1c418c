# A mixer's constant data from outside bytes: the reader checks every offset, count and index and
# refuses a damaged block whole; an accepted block drives the values through its snapshots and, when
# small, a mixer runtime on the kit's capture output; corpus
# (corpus/audio_mixer/) is our mixer block writer's blocks, inputs capped at 256 KiB.
torvo_fuzz(NAME fuzz_audio_mixer SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_mixer_fuzz.cpp DEPS engine_audio)
