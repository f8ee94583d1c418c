# Saved vehicle layouts read from outside bytes: the tolerant reader skips or defaults bad units with
# a log line, and whatever it read writes and reads back to the same units. Its starting corpus
# (corpus/game_layout_xml/) is written by the dataset's own writer from vehicles that assembly filled
# (Vehicle.LayoutCorpus with TORVO_WRITE_GAME_LAYOUT_CORPUS naming the folder); inputs capped at 256 KiB.
torvo_fuzz(NAME fuzz_game_layout_xml SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_layout_xml_fuzz.cpp DEPS game)
