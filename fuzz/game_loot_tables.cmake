# The reward boxes' loot tables read from outside text, then every box type rolled with draws taken from
# the input; its starting corpus (corpus/game_loot_tables/) is the sample's loot tables and damaged copies
# of them (a duplicate key, an array at the top, 1e300, "NaN"), inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_game_loot_tables SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_loot_tables_fuzz.cpp DEPS game)
