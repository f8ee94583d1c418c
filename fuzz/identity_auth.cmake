# The identity-response reader of the identity tokens, fed outside bytes; corpus (corpus/identity_auth/)
# in the compact form of our JSON writer, inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_identity_auth SOURCES ${CMAKE_CURRENT_LIST_DIR}/identity_auth_fuzz.cpp DEPS nimbrel_core)
