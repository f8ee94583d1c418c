# The audio kit's sound loader fed outside bytes as a sample, a stream and raw PCM; its starting corpus
# (corpus/audiokit_wav/) is written by the kit's WAV test writer.
torvo_fuzz(NAME fuzz_audiokit_wav SOURCES ${CMAKE_CURRENT_LIST_DIR}/audiokit_wav_fuzz.cpp DEPS platform_audiokit)
