# The atlas tables read from outside text (they are text assets and may come from bundles): the sprite
# table and the UV table, split at the first zero byte of the input, given to the game's atlas table and
# looked up through TryGet. Lines that do not read are left out with a log line; every entry found has
# the id it was asked for. Its starting corpus (corpus/game_atlas_tables/) is written from the atlas
# maker's tables (AtlasMaker.* with TORVO_WRITE_ATLAS_TABLES_CORPUS naming the folder); inputs capped
# at 1 MiB.
torvo_fuzz(NAME fuzz_game_atlas_tables SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_atlas_tables_fuzz.cpp DEPS game)
