# The daily challenges' draws: DailyChallenge::SelectLevel for three slots over 6 x 10 levels against a
# hand-written pool build and pick (the goal is at most 1.5 times the hand-written time), and 10,000
# RewardBox::RollContents of the sample's tables against a hand-written cumulative pick over the same
# tables in plain arrays, with the same draws (at most 1.3 times), and beside them the same picks written by
# hand over the tables where they live (the box type's list, a new array, the lists of weight records).
torvo_bench(NAME game_challenges_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_challenges_bench.cpp
  DEPS game)
target_include_directories(game_challenges_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(game_challenges_bench PRIVATE
  TORVO_LOOT_SAMPLE="${PROJECT_SOURCE_DIR}/samples/liveops/reward_box_loot_tables.json")
