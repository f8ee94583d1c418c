# The wallet's answer reader (a state or consume answer: {"vouchers": [...]}), fed outside bytes; corpus
# (corpus/wallet_answer/) of the fake cloud's answers and their broken forms, inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_wallet_answer SOURCES ${CMAKE_CURRENT_LIST_DIR}/wallet_answer_fuzz.cpp DEPS nimbrel_wallet)
