# The pending-notifications file read from outside bytes; its starting corpus (corpus/game_pending_notifications/)
# is the writer's own files and damaged copies (PendingNotifications.Corpus with TORVO_WRITE_PENDING_CORPUS
# naming the folder), inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_game_pending_notifications SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_pending_notifications_fuzz.cpp DEPS game)
