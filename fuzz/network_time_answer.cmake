# The server-time answer check (time, signature), fed outside bytes; corpus written by our JSON writer
# with signatures of our own (RoadCorpus test), inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_network_time_answer SOURCES ${CMAKE_CURRENT_LIST_DIR}/network_time_answer_fuzz.cpp DEPS nimbrel_core)
