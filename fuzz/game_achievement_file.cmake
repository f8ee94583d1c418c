# The achievement table's progress file read from outside bytes: with the first byte even the rest is the
# file itself (digest, then cipher text), with it odd the rest is a plain document that is enciphered and
# guarded first, so the parse past the digest check is reached; opening never throws and always leaves at
# least the defined keys' records, which save and reload equal. Its starting corpus
# (corpus/game_achievement_file/) is written by the table's own writer (AchievementTable.Corpus with
# TORVO_WRITE_GAME_ACHIEVEMENT_CORPUS naming the folder), inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_game_achievement_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_achievement_file_fuzz.cpp
  DEPS game)
