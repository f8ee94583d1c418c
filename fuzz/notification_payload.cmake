# Remote-notification payloads: JSON text read by the push service's reader, serialised by the
# notification plug-in and read back by the SDK's JSON parser; corpus (corpus/notification_payload/)
# payloads the plug-in's tests deliver, inputs capped at 16 KiB.
torvo_fuzz(NAME fuzz_notification_payload
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/notification_payload_fuzz.cpp ${PROJECT_SOURCE_DIR}/Classes/TazelNotificationPayload.cpp
  DEPS vortel_util platform_appkit engine_core)
