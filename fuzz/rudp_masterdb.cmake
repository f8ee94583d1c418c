# Lightweight-database answers decoded as tables, and database requests injected into the master server;
# corpus (corpus/rudp_masterdb/) written by the library's table writer (RudpCorpus test with
# TORVO_WRITE_RUDP_CORPUS set), inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_rudp_masterdb SOURCES ${CMAKE_CURRENT_LIST_DIR}/rudp_masterdb_fuzz.cpp DEPS tools_netservers)
