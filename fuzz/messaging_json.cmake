# The messaging service's reply readers (envelopes and message lists, ask replies, id lists, actor
# documents, batch answers), fed outside bytes; corpus (corpus/messaging_json/) written by our writers and
# from the fake cloud's answers (MessagingJson and MessagingE2e tests with TORVO_WRITE_CLOUD_CORPUS set),
# inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_messaging_json SOURCES ${CMAKE_CURRENT_LIST_DIR}/messaging_json_fuzz.cpp DEPS nimbrel_messaging)
