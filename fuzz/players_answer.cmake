# The reader of a player search answer, fed outside bytes; corpus (corpus/players_answer/) from the fake
# cloud's answers, inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_players_answer SOURCES ${CMAKE_CURRENT_LIST_DIR}/players_answer_fuzz.cpp DEPS nimbrel_session)
