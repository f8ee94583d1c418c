# The cloud records of a full six-episode progress (six episodes of 50 levels, the special list, the four
# number records, the collectibles over levels 0-48): encoding all seven kinds and diffing the number lists
# against a hand-written encoder of the same texts (goal: within 1.5x), and the collectibles' bit sets
# against OpenSSL's EVP_EncodeBlock of the same bytes (goal: within 1.3x).
torvo_bench(NAME game_services_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_services_bench.cpp
  DEPS game OpenSSL::Crypto)
target_include_directories(game_services_bench PRIVATE ${PROJECT_SOURCE_DIR})
