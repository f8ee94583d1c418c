# The rich-media bridge's command URLs: the arguments of a "js-call:" command and a text made into a URL;
# the same texts as "js-call:" navigations to an MRAID banner on screen (nothing opens without a tap, the
# frame stays on the screen unless the command allows otherwise); corpus (corpus/ads_url_args/) the bridge
# scripts' commands, inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_ads_url_args SOURCES ${CMAKE_CURRENT_LIST_DIR}/ads_url_args_fuzz.cpp
  DEPS nimbrel_ads platform_appkit platform_webview)
