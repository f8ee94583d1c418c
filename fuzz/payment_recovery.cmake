# The payment queue's recovery record ("com.tazel.payment" / "recovery" in the registry) read back through
# loadTransactions and resumed, fed outside bytes; corpus (corpus/payment_recovery/) written by the queue's
# own saves (PaymentCorpus test with TORVO_WRITE_PAYMENT_CORPUS set), inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_payment_recovery SOURCES ${CMAKE_CURRENT_LIST_DIR}/payment_recovery_fuzz.cpp DEPS nimbrel_payment)
