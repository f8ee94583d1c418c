# A download's bytes in chunks of pseudo-random sizes (the first byte seeds them) through its signature
# test and into the streamed bundle load; corpus (corpus/www_stream/) is our archive writer's archives
# behind a seed byte, inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_www_stream SOURCES ${CMAKE_CURRENT_LIST_DIR}/www_stream_fuzz.cpp
  DEPS engine_player_assetbundles)
