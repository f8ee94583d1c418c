# The local storage file's decipher and unpad, fed outside bytes; corpus (corpus/local_storage/) of files
# enciphered with the storage key and its filler padding, inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_local_storage SOURCES ${CMAKE_CURRENT_LIST_DIR}/local_storage_fuzz.cpp DEPS nimbrel_session)
