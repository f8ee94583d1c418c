# The flow connection's frame splitter and control decoding, fed outside bytes in random chunkings;
# corpus (corpus/flow_frames/) written by the fake flow router's own writer (FlowCorpus test with
# TORVO_WRITE_CLOUD_CORPUS set), inputs capped at 1 MiB, payload limits lowered.
torvo_fuzz(NAME fuzz_flow_frames SOURCES ${CMAKE_CURRENT_LIST_DIR}/flow_frames_fuzz.cpp DEPS nimbrel_flow)
