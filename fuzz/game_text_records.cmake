# The game's JSON text records read from outside text (UTF-8 bytes) over the game's JSON reader; its
# starting corpus (corpus/game_text_records/) holds record lists of both kinds and broken ones; inputs
# capped at 64 KiB.
torvo_fuzz(NAME fuzz_game_text_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_text_records_fuzz.cpp DEPS game)
