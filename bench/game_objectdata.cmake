# The object-data reader: applying 5,000 records (ints, floats, vectors, references) to a component
# through the reader's reflection against a hand-written reader of the same lines storing into the same
# fields by name (goal: at most 3 times).
torvo_bench(NAME game_objectdata_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_objectdata_bench.cpp
  DEPS game engine_startup)
target_include_directories(game_objectdata_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(game_objectdata_bench PRIVATE ${TORVO_WARNINGS})
