# The cake race's record JSON against nlohmann-json (a benchmark-only reference, used when installed):
# CakeRaceRecord::ToJson and FromJson of 1,000 records against nlohmann building and dumping, and parsing
# and reading back, the same texts.
find_package(nlohmann_json QUIET)
torvo_bench(NAME game_cake_race_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_cake_race_bench.cpp DEPS game)
target_include_directories(game_cake_race_bench PRIVATE ${PROJECT_SOURCE_DIR})
if(nlohmann_json_FOUND)
  target_link_libraries(game_cake_race_bench PRIVATE nlohmann_json::nlohmann_json)
  target_compile_definitions(game_cake_race_bench PRIVATE TORVO_BENCH_NLOHMANN=1)
endif()
