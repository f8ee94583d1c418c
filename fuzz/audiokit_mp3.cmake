# The audio kit's MPEG audio reader fed outside bytes as a sample and a stream; its starting corpus
# (corpus/audiokit_mp3/) is written by the kit's tests with LAME, inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_audiokit_mp3 SOURCES ${CMAKE_CURRENT_LIST_DIR}/audiokit_mp3_fuzz.cpp DEPS platform_audiokit)
