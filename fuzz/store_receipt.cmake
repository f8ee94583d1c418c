# The store's app receipt as the services server reads it from a client: read whole or refused. Corpus
# written by our own writer (store::receipt::Write), inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_store_receipt SOURCES ${CMAKE_CURRENT_LIST_DIR}/store_receipt_fuzz.cpp DEPS platform_store_receipt)
