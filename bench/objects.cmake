# The object model: engine-message dispatch to 10,000 components through the class-by-message bit
# table, with every component handling the message, half of them, and none.
torvo_bench(NAME objects_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/objects_bench.cpp
  DEPS engine_objects)
