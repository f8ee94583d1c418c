# The object-data reader over outside text, applied to a small scene (an inactive object with two game
# components and a child) with a reference list of two objects: any text applies what it can and never
# crashes. Its corpus (corpus/game_object_data/) holds the reader tests' texts and damaged copies; inputs
# are capped at 256 KiB.
torvo_fuzz(NAME fuzz_game_object_data
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_object_data_fuzz.cpp
  DEPS game engine_startup)
