# The ad-network view's reading of "sdkConfig" and the bridge's configuration dictionary; corpus
# (corpus/ads_sdk_config/) the cases of the view's tables, inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_ads_sdk_config SOURCES ${CMAKE_CURRENT_LIST_DIR}/ads_sdk_config_fuzz.cpp DEPS nimbrel_ads)
