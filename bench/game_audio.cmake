# The game's audio manager per frame: 20 tracked emitters of 4 loops re-scored and 200 one-shot requests
# through the throttle and the live limit, against a hand-written loop over the same records (goal: at most
# 1.5 times); the counter "update_bytes" shows the per-frame update allocating nothing.
torvo_bench(NAME game_audio_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_audio_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/game_audio_engine.cpp
  DEPS game engine_audio engine_startup platform_runtime_lib)
target_include_directories(game_audio_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(game_audio_bench PRIVATE ${TORVO_WARNINGS})
