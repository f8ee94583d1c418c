# The audio clip reader over outside bytes as WAV and as raw PCM, read through in blocks; its starting corpus
# (corpus/wav_reader/) is written by our WAV writer (AudioCorpus test with TORVO_AUDIO_CORPUS naming the
# corpus folder), inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_wav_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/wav_reader_fuzz.cpp DEPS vortel_audio)
