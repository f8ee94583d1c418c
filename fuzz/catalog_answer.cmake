# The catalogs' answer reader (an answer object or a bare array of products, and the offline catalog's
# text), fed outside bytes; corpus (corpus/catalog_answer/) written by our JSON writer (PaymentCorpus test
# with TORVO_WRITE_PAYMENT_CORPUS set), inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_catalog_answer SOURCES ${CMAKE_CURRENT_LIST_DIR}/catalog_answer_fuzz.cpp DEPS nimbrel_catalog)
