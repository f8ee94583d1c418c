# The ads service's answers: an "ad" answer made into an ad description, a tracking answer's voucher and
# count, and a game list read for installed games; corpus (corpus/ad_answer/) the fake cloud's answers
# (AdsRequestE2eTests and AdsServiceE2eTests with TORVO_WRITE_CLOUD_CORPUS set), inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_ad_answer SOURCES ${CMAKE_CURRENT_LIST_DIR}/ad_answer_fuzz.cpp DEPS nimbrel_ads)
