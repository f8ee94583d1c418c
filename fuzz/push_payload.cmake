# The readers of a remote notification's payload, fed outside bytes; corpus (corpus/push_payload/),
# inputs capped at 1 MiB. They never throw.
torvo_fuzz(NAME fuzz_push_payload SOURCES ${CMAKE_CURRENT_LIST_DIR}/push_payload_fuzz.cpp DEPS nimbrel_push)
