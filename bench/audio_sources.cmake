# Audio sources through the bridge: 64 playing 3D sources, each with a low-pass filter whose cutoff
# follows its distance curve, for one second of frame updates plus the mix, against the kit alone mixing
# the same 64 channels with their 3D attributes and low-pass effects set once. Goal: the bridge's
# per-frame work is at most 10 % of the mix time (the "update_share" counter).
torvo_bench(NAME audio_sources_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_sources_bench.cpp
  DEPS engine_audio)
target_include_directories(audio_sources_bench PRIVATE ${PROJECT_SOURCE_DIR})
