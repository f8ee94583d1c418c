# The level file reader over outside bytes (the whole load without building objects: every count,
# length, index, nesting depth and image header checked), each component-data block through the
# object-data reader's line walk, and the input itself as object-data text. The corpus
# (corpus/game_level_file/) is the level writer's output: `tools_levelwriter --seeds DIR`. Inputs are
# capped at 4 MiB.
torvo_fuzz(NAME fuzz_game_level_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_level_file_fuzz.cpp DEPS game)
