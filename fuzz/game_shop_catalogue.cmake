# The shop's outside data: the remote catalogue's JSON (read by the item catalogue, then every kind's amount
# and bundle contents asked of the shop) and the remote configuration's item lists (ShopManager.ParseItemList);
# the first byte chooses which. Its starting corpus (corpus/game_shop_catalogue/) is written by the shop's
# tests (Shop.Corpus with TORVO_WRITE_GAME_SHOP_CORPUS naming the folder); inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_game_shop_catalogue SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_shop_catalogue_fuzz.cpp DEPS game)
