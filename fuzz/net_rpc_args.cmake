# The arguments of a script RPC decoded against a fixed table of method signatures; corpus
# (corpus/net_rpc_args/) written by the engine's own argument writers (NetworkRPCArgumentsCorpus test with
# TORVO_WRITE_RUDP_CORPUS set), inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_net_rpc_args SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_rpc_args_fuzz.cpp
  DEPS engine_network)
