# The live events' outside records fed arbitrary text: the loot wheel's reward section ("key = number"
# lines as both the amounts and the values section, the price section from the same text) built into its
# reward table and six single-reward slots, and the stored reward box slot texts ("State,BoxType,new")
# read as the slot row reads them; its starting corpus (corpus/game_liveops_records/) is the sample's
# wheel sections, slot texts and damaged copies (worthless keys, numbers past the int range, words),
# inputs capped at 16 KiB.
torvo_fuzz(NAME fuzz_game_liveops_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_liveops_records_fuzz.cpp
  DEPS game)
