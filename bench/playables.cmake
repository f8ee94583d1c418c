# The time advance and prepare walk of 100 director graphs of 50 native playables each, against a
# hand-written recursion over std::vector children (goal: 1.5 times its time or less); freeform cartesian
# weights of 16 children against a direct loop of the same formulas (goal: 1.2 times or less).
torvo_bench(NAME playables_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/playables_bench.cpp
  DEPS engine_animation)
target_include_directories(playables_bench PRIVATE ${PROJECT_SOURCE_DIR})
