# The identity access-response parser, fed outside bytes; corpus (corpus/access_response/) written by our
# JSON writer (RoadCorpus test with TORVO_WRITE_ROAD_CORPUS set), inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_access_response SOURCES ${CMAKE_CURRENT_LIST_DIR}/access_response_fuzz.cpp DEPS nimbrel_core)
