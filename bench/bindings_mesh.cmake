# Mesh.SetVertices and Mesh.vertices of 65,535 positions through the script-side channel helpers and the
# native mesh bodies, against two memcpy of the same bytes.
torvo_bench(NAME bindings_mesh_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bindings_mesh_bench.cpp
  DEPS engine_player_bindings engine_player platform_runtime_lib)
