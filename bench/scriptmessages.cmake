# Script components: "Update" sent to 10,000 behaviours through the method table of their script cache
# (the update manager's pass), through the runtime's general invocation and through its typed dispatch,
# against a direct loop of virtual calls doing the same work.
torvo_bench(NAME scriptmessages_bench
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/scriptmessages_bench.cpp
  DEPS engine_scripting_behaviour_testclasses)
