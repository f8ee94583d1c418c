# The game's texts: key lookups of the localisation manager (5,000 keys in a 2,000-entry language) against
# std::unordered_map<std::u16string, ...>, goal at most 1.5x; and the word wrap of 1,000 mixed texts with
# icon tags against a hand-written greedy wrap of the same texts, goal at most 2x.
torvo_bench(NAME game_text_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_text_bench.cpp DEPS game)
target_include_directories(game_text_bench PRIVATE ${PROJECT_SOURCE_DIR})
