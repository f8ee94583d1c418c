# File-type detection over outside bytes and a name taken from the input's front; its starting corpus
# (corpus/file_type/) holds our WAV and Ogg writers' files and signature heads (AudioCorpus test with
# TORVO_AUDIO_CORPUS naming the corpus folder), inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_file_type SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_type_fuzz.cpp DEPS vortel_io)
