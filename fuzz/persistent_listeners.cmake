# Stored event listeners over outside bytes: the type-tree read of an event's listener group (in the
# current layout or under the former field names, picked by the first byte), then the build of the
# stored calls and an invoke. The starting corpus (corpus/persistent_listeners/) is listener groups the
# field writer made; the harness writes them again into the folder TORVO_PERSISTENT_LISTENERS_SEEDS names.
# Inputs are capped at 64 KiB.
torvo_fuzz(NAME fuzz_persistent_listeners
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/persistent_listeners_fuzz.cpp
  DEPS engine_scripting_serialization engine_scripting_api engine_scripting engine_serialize engine_objects
    engine_core platform_runtime)
