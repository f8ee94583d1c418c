# The game's progress store read from outside bytes, plain (first byte even) and enciphered (odd), with
# the fallback load, the damaged file moved aside, and a save and reload of whatever loaded; its starting
# corpus (corpus/game_store/) is written by the store's own writer (ProgressStore.Corpus with
# TORVO_WRITE_GAME_STORE_CORPUS naming the folder), inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_game_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_store_fuzz.cpp DEPS game)
