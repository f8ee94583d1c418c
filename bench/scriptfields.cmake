# Script-field serialization: reading 10,000 objects of a 20-field script class through the class's
# read plan, against hand-written reads of the same fields from the same stream.
torvo_bench(NAME scriptfields_bench
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/scriptfields_bench.cpp
  DEPS engine_scripting_serialization_testclasses)
