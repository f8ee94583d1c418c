# The product record's JSON reader, fed outside bytes; corpus (corpus/product_json/) written by our product
# writer (PaymentCorpus test with TORVO_WRITE_PAYMENT_CORPUS set), inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_product_json SOURCES ${CMAKE_CURRENT_LIST_DIR}/product_json_fuzz.cpp DEPS nimbrel_catalog)
