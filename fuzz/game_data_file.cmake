# The game's enciphered data files (the configuration's downloaded and built-in copies) from outside bytes:
# the digest check, the decipher and the configuration read from the text. Its starting corpus
# (corpus/game_data_file/) is a file written with the save cipher and its damaged copies (DataFileLoader.Corpus
# with TORVO_WRITE_GAME_DATA_FILE_CORPUS naming the folder); inputs capped at 256 KiB.
torvo_fuzz(NAME fuzz_game_data_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_data_file_fuzz.cpp DEPS game)
