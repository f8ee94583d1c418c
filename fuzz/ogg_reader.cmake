# The audio clip reader over outside bytes as Ogg Vorbis (libvorbisfile through the clip's stream
# callbacks), read to the end and again from the start; its starting corpus (corpus/ogg_reader/) is
# libvorbisenc output (AudioCorpus test with TORVO_AUDIO_CORPUS naming the corpus folder), capped at 1 MiB.
torvo_fuzz(NAME fuzz_ogg_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/ogg_reader_fuzz.cpp DEPS vortel_audio)
