# The cloud records' decoders fed outside text: the first byte picks the record kind (or the number-list
# difference), the rest is the value text a backend or a mirror file would hand over. Its starting corpus
# (corpus/game_cloud_records/) is the records' own values and damaged copies of them (CloudRecords.Corpus
# with TORVO_WRITE_CLOUD_RECORDS_CORPUS naming the folder), inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_game_cloud_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_cloud_records_fuzz.cpp DEPS game)
