# The challenge schedule's two parsers (per-date and per-weekday tables) fed outside text, then every
# slot of a week of lookups; its starting corpus (corpus/game_challenge_schedule/) is the sample's two
# schedule files and damaged copies of them (a duplicate key, an array at the top, 1e300, "NaN"), inputs
# capped at 64 KiB.
torvo_fuzz(NAME fuzz_game_challenge_schedule SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_challenge_schedule_fuzz.cpp
  DEPS game)
