# The video channel's link and address parsers (video, channel and ads links, textBetween,
# parseQueryParameters, the re-issue of playback addresses), fed outside bytes; corpus
# (corpus/channel_links/) holds the links of the unit tables and of samples/channel; inputs capped at 4 KiB.
torvo_fuzz(NAME fuzz_channel_links SOURCES ${CMAKE_CURRENT_LIST_DIR}/channel_links_fuzz.cpp
  DEPS reelwix_channel)
