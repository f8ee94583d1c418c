# The audio kit's Ogg Vorbis reader fed outside bytes as a sample and a stream; its starting corpus
# (corpus/audiokit_ogg/) is written by the kit's tests with libvorbisenc, inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_audiokit_ogg SOURCES ${CMAKE_CURRENT_LIST_DIR}/audiokit_ogg_fuzz.cpp DEPS platform_audiokit)
