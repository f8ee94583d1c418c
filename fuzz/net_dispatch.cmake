# A packet from a chosen sender into a server's or a client's network manager, through its update and
# dispatcher; corpus (corpus/net_dispatch/) written by the engine's own message writers (NetworkManagerCorpus
# test with TORVO_WRITE_RUDP_CORPUS set), inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_net_dispatch SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_dispatch_fuzz.cpp
  DEPS engine_network engine_player)
