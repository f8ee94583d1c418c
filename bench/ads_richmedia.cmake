# The rich-media bridge's commands: 10,000 "js-call:" navigations through the web view controller's
# navigation decision and its command dispatch, against parseArgsFromURL alone on the same command texts
# (goal: at most 1.5x).
torvo_bench(NAME ads_richmedia_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ads_richmedia_bench.cpp
  DEPS nimbrel_ads platform_webview platform_appkit)
