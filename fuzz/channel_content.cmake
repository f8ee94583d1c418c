# The video channel's content readers (a group answer into the model, a single-video answer into a
# record, category entries), fed outside bytes; corpus (corpus/channel_content/) holds the samples of
# samples/channel and the answers ChannelDataServer got; inputs capped at 256 KiB.
torvo_fuzz(NAME fuzz_channel_content SOURCES ${CMAKE_CURRENT_LIST_DIR}/channel_content_fuzz.cpp
  DEPS reelwix_channel)
