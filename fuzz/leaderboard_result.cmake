# The leaderboard's answer readers (a list of results and the first one), fed outside bytes; corpus
# (corpus/leaderboard_result/) written from the fake cloud's answers (LeaderboardE2e with
# TORVO_WRITE_CLOUD_CORPUS set), inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_leaderboard_result SOURCES ${CMAKE_CURRENT_LIST_DIR}/leaderboard_result_fuzz.cpp
  DEPS nimbrel_leaderboard)
