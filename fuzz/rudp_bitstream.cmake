# Bit streams read as outside bytes: typed reads, strings, view IDs and state-packer passes with and without
# a reference; corpus (corpus/rudp_bitstream/) written by the writers of the same values (NetworkCorpus test
# with TORVO_WRITE_RUDP_CORPUS set), inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_rudp_bitstream SOURCES ${CMAKE_CURRENT_LIST_DIR}/rudp_bitstream_fuzz.cpp DEPS engine_network)
