# One damaged file of a bundle loaded as a scene's level file is (the persistent manager's read, the
# integration, the scene's hierarchy link check, clones of its roots); corpus (corpus/scene_file/) three
# files of the whole game's bundle as the data builder writes them (samples/game.txt: the first scene's
# level0, the story's level13 and a scene's shared assets), inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_scene_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_file_fuzz.cpp DEPS engine_objects)
