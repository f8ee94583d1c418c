# Remote-notification payloads (JSON text) read into platform values, parsed into the shell's records and
# their user information turned into script collections and back; corpus (corpus/notification_payload/)
# written by the payload writer, inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_notification_payload SOURCES ${CMAKE_CURRENT_LIST_DIR}/notification_payload_fuzz.cpp DEPS Classes)
