# The storage's answer readers and its SDKv2 value decoding under the 16 MiB cap, fed outside bytes; corpus
# (corpus/storage_answers/) holds answers of the fake cloud's storage routes, written by CloudStorageE2eTest
# with TORVO_WRITE_CLOUD_CORPUS=<source root>; inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_storage_answers SOURCES ${CMAKE_CURRENT_LIST_DIR}/storage_answers_fuzz.cpp DEPS nimbrel_storage)
