# Handshake, RPC and plug-in messages injected into a peer of the reliable-UDP library (through its
# datagram-injecting test hook); corpus (corpus/rudp_packet/) written by the library's own writers
# (RudpCorpus test with TORVO_WRITE_RUDP_CORPUS set), inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_rudp_packet SOURCES ${CMAKE_CURRENT_LIST_DIR}/rudp_packet_fuzz.cpp DEPS platform_rudp)
