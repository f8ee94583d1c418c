# The session-configuration body reader (values of "config"), fed outside bytes; corpus written by our
# JSON writer (RoadCorpus test), inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_session_configuration SOURCES ${CMAKE_CURRENT_LIST_DIR}/session_configuration_fuzz.cpp DEPS nimbrel_core)
