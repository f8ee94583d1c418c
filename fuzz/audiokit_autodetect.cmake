# The audio kit's type detection: outside bytes opened with no type as a sample and a stream; its starting
# corpus (corpus/audiokit_autodetect/) holds WAV, Ogg Vorbis and MP3 files written by the kit's tests,
# inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_audiokit_autodetect SOURCES ${CMAKE_CURRENT_LIST_DIR}/audiokit_autodetect_fuzz.cpp
  DEPS platform_audiokit)
