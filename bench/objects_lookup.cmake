# The object model's two hottest lookups against a plain std::unordered_map lookup of the same keys: an
# instance ID to its object (Object::IDToPointer) and a script type to its engine class
# (EngineClassIdOfType).
torvo_bench(NAME objects_lookup_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/objects_lookup_bench.cpp
  DEPS engine_objects)
