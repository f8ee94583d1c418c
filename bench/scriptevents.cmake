# Script events: one invoke of an int event with 8 stored and 8 runtime listeners against a loop over
# 16 std::function entries.
torvo_bench(NAME scriptevents_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scriptevents_bench.cpp
  DEPS engine_scripting_api)
