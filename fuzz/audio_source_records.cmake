# Outside bytes as the stored records of the audio components: the audio source (versions 1 to 4), the
# listener and the six effect filters, streamed in either byte order or read by the safe reader over the
# component's own type tree stamped with an older version; corpus (corpus/audio_source_records/) is
# our writers' records behind a kind byte and a mode byte, inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_audio_source_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_source_records_fuzz.cpp
  DEPS engine_audio)
