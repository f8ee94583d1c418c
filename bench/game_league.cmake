# The league standings dialog filling its 50 top rows (names cut at '|' with markup neutralised, scores
# with thousands separators, ranks with their scale and medals, the places' rewards) and the further and
# own rows from one backend answer, against a hand-written build of the same texts on the same text
# meshes (goal at most 1.5x).
torvo_bench(NAME game_league_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_league_bench.cpp
  DEPS game engine_text engine_startup platform_runtime_lib)
target_include_directories(game_league_bench PRIVATE ${PROJECT_SOURCE_DIR})
