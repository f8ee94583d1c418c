# The video channel's stored files: the saved model ("channel.data") and a disk-cache entry of a secure
# load, fed outside bytes; corpus (corpus/channel_stored/) holds a saved model and an entry the writer
# made. Inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_channel_stored SOURCES ${CMAKE_CURRENT_LIST_DIR}/channel_stored_fuzz.cpp
  DEPS reelwix_channel)
