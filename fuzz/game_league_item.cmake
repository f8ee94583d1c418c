# A league player's stored item records (backend bytes) read as league items: a text either makes an item
# whose descriptor is 1 to 48 letters, digits, '-' or '_' (optionally ':' and a level 0 to 999) or no
# item, and the slot rule answers for every slot; its starting corpus (corpus/game_league_item/) is the
# rewards sample's records and damaged copies (markup, a level past 999, an empty descriptor).
torvo_fuzz(NAME fuzz_game_league_item SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_league_item_fuzz.cpp
  DEPS game)
