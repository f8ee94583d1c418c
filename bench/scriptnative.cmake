# transform.position from script code on the real engine (slot, bound native body, engine Transform)
# against calling the engine's Transform::GetPosition directly.
torvo_bench(NAME scriptnative_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scriptnative.cpp
  DEPS engine_player_bindings platform_runtime_lib)
