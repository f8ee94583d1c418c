# The channel view's dispatch of web-page messages ("Tazel.Platform.Channel." names) in every view state,
# over the headless web view and video player, with a recording listener: any text gives at most one log
# line and never fails. The first byte picks the state; corpus (corpus/channel_bridge/) holds the page's
# messages with their arguments and truncated quotes; inputs capped at 4 KiB.
torvo_fuzz(NAME fuzz_channel_bridge SOURCES ${CMAKE_CURRENT_LIST_DIR}/channel_bridge_fuzz.cpp
  DEPS reelwix_channel nimbrel_core platform_appkit)
