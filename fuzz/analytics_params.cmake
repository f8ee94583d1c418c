# The native analytics bridge's parameter text ("key::value##" per pair) read into parameters; corpus
# (corpus/analytics_params/) texts the game's analytics events write, inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_analytics_params
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/analytics_params_fuzz.cpp ${PROJECT_SOURCE_DIR}/game/services/AnalyticsBridge.cpp
  DEPS platform_crashreport)
