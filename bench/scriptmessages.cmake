# Script components: "Update" sent to 10,000 behaviours through the method table of their script cache
# (the update manager's pass), through the runtime's general invocation and through its typed dispatch,
# against a direct loop of virtual calls doing the same work: once with the override in view (the compiler
# inlines it after a guess of the type) and once with it in another file (a real virtual call).
torvo_bench(NAME scriptmessages_bench
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/scriptmessages_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scriptmessages_native.cpp
  DEPS engine_scripting_behaviour_testclasses)
target_include_directories(scriptmessages_bench PRIVATE ${PROJECT_SOURCE_DIR})
