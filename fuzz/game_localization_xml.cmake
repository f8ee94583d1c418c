# The language table read from outside bytes (XML through the class library's reader): a malformed table
# stops with a managed error keeping what it read, and every key read answers a text. Its starting corpus
# (corpus/game_localization_xml/) is written by the class library's XML writer (Localization.Corpus with
# TORVO_WRITE_GAME_LOCALIZATION_CORPUS naming the folder); inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_game_localization_xml SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_localization_xml_fuzz.cpp DEPS game)
