# The SDK's LZMA value decoder with its length cap at 1 MiB; corpus made by compressLzma (RoadCorpus test),
# inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_lzma_value SOURCES ${CMAKE_CURRENT_LIST_DIR}/lzma_value_fuzz.cpp DEPS nimbrel_core)
