# The keychain store file's text: parsed whole or refused. Corpus written by our own writer
# (KeychainStoreText test), inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_keychain_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/keychain_store_fuzz.cpp DEPS platform_appkit_keychain)
