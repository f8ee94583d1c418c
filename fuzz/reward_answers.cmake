# The answer readers of the codes and reward services (verify, redeem, reward verify/report/deliver, gift),
# fed outside bytes; corpus (corpus/reward_answers/) of the fake cloud's answers, written by
# PaymentRewardE2e with TORVO_WRITE_CLOUD_CORPUS=<source root>, and their broken forms; inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_reward_answers SOURCES ${CMAKE_CURRENT_LIST_DIR}/reward_answers_fuzz.cpp DEPS nimbrel_payment)
