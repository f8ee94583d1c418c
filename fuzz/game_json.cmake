# The game's JSON reader fed outside text (UTF-8 bytes), then the writer over what it read; its starting
# corpus (corpus/game_json/) is the writer's own output (JsonParser.Corpus with TORVO_WRITE_GAME_JSON_CORPUS
# naming the folder), inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_game_json SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_json_fuzz.cpp DEPS game)
