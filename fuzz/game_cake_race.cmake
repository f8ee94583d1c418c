# The cake race's outside texts (UTF-8 bytes): a run record (CakeRaceRecord::FromJson), a track
# identifier (CakeRaceTable::FindByIdentifier), a track table (CakeRaceTable::FromJson) and the season
# section of the configuration (CakeRaceHub::LoadSeasonTracks); its starting corpus
# (corpus/game_cake_race/) holds records written by ToJson, the sample's track table and configuration,
# identifiers and broken texts; inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_game_cake_race SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_cake_race_fuzz.cpp DEPS game)
