# The video channel's data road against hand-written references: building the content model from a
# 200-video group answer against nlohmann-json parsing the same text and copying the same fields (goal:
# at most 1.5x), and the request URL and device query of 10,000 content requests against a hand-written
# percent-encoder (goal: at most 1.2x). nlohmann-json serves this comparison only.
find_package(nlohmann_json 3 REQUIRED)
torvo_bench(NAME channel_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/channel_bench.cpp
  DEPS reelwix_channel nimbrel_core nlohmann_json::nlohmann_json)
# The channel view's page messages: matching and reading 10,000 bridge messages against a hand-written
# substring matcher over the same name list (goal: at most 1.5x); 1,000 cue-point polls of the video
# player over a 50-point list against a hand-written sorted scan (goal: at most 1.3x).
torvo_bench(NAME channel_view_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/channel_view_bench.cpp
  DEPS reelwix_channel vortel_pf)
# The channel's disk cache: 1,000 cache hits (the entry read and checked whole) against reading the same
# bodies with std::ifstream (goal: at most 1.3x).
torvo_bench(NAME channel_cache_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/channel_cache_bench.cpp
  DEPS reelwix_channel vortel_io)
# Saving the watch history: a model with 2,000 watched videos saved as the game's channel object saves it
# against the same JSON text written with nlohmann-json and fwrite (goal: at most 1.5x).
torvo_bench(NAME channel_save_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/channel_save_bench.cpp
  DEPS reelwix_channel nimbrel_session vortel_io nlohmann_json::nlohmann_json)
