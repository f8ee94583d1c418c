# The leaderboard's wire work against bare references: the enciphered body of 1,000 scores (key from SHA-1
# of the token, AES-128-CBC, URL-safe Base64) against OpenSSL's EVP AES-128-CBC of the same bytes plus a
# base64url of the result (goal: at most 1.3x); MessagingJsonParser reading 1,000 message envelopes into
# messages against util::JSON's parse of the same text alone (goal: at most 1.3x).
find_package(OpenSSL REQUIRED)
torvo_bench(NAME leaderboard_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/leaderboard_bench.cpp
  DEPS nimbrel_leaderboard nimbrel_messaging OpenSSL::Crypto)
