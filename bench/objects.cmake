# The object model: engine-message dispatch to 10,000 components through the class-by-message bit
# table, with every component handling the message, half of them, and none.
torvo_bench(NAME objects_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/objects_bench.cpp
  DEPS engine_objects)
if(TORVO_MOLD)
  # See engine/core/utilities/data.cmake: keeps mold 1.10 from emitting an unaligned RELRO segment.
  target_link_options(objects_bench PRIVATE -Wl,-z,separate-loadable-segments)
endif()
