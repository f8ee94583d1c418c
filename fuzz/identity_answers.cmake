# The migration's readers of identity and migrate answers, fed outside bytes; corpus (corpus/identity_answers/)
# holds answers of the fake cloud's identity and migrate routes, written by MigrationE2eTest with
# TORVO_WRITE_CLOUD_CORPUS=<source root>; inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_identity_answers SOURCES ${CMAKE_CURRENT_LIST_DIR}/identity_answers_fuzz.cpp
  DEPS nimbrel_identitymigration)
