# Engine object files: opening a file of 10,000 small objects and stream-reading every object into
# live objects, against a plain copy of the same object bytes.
torvo_bench(NAME serializedfile_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/serializedfile_bench.cpp
  DEPS engine_objects)
