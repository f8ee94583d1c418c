# The matchmaking service's answers (attributes, matches, lobbies, lobby matches) and the flow router's
# HTTP answers, fed outside bytes; corpus (corpus/matchmaking_answers/) written from the fake services'
# bodies (the e2e tests with TORVO_WRITE_CLOUD_CORPUS set), inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_matchmaking_answers SOURCES ${CMAKE_CURRENT_LIST_DIR}/matchmaking_answers_fuzz.cpp
  DEPS nimbrel_matchmaking nimbrel_flow)
