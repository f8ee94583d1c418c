# The audio bridge: a 1024-frame stereo block through a script audio filter's process callback (a gain
# script) against a native read callback with the same gain; and the audio module's frame update with
# 512 channels (half of them waiting for their sounds) and 64 sounds still loading.
torvo_bench(NAME audio_bridge_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_bridge_bench.cpp
  DEPS engine_audio engine_scripting_behaviour_testclasses)
target_include_directories(audio_bridge_bench PRIVATE ${PROJECT_SOURCE_DIR})
