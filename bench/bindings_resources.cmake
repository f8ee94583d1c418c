# Resources.Load through its internal-call slot on the real resource index (10,000 text assets, asked for
# by mixed-case, backslashed paths), against std::unordered_map lookups of the same paths normalised.
torvo_bench(NAME bindings_resources_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bindings_resources_bench.cpp
  DEPS engine_player_bindings engine_player platform_runtime_lib)
