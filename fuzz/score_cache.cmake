# The leaderboard's score cache document as it comes out of the enciphered file, fed outside bytes;
# corpus (corpus/score_cache/) written by our writer (LeaderboardCache test with TORVO_WRITE_CLOUD_CORPUS
# set), inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_score_cache SOURCES ${CMAKE_CURRENT_LIST_DIR}/score_cache_fuzz.cpp DEPS nimbrel_leaderboard)
