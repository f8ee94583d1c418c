# The immediate-mode GUI's control IDs:
#   ControlIDs_1000        GetControlID for 1,000 controls in one OnGUI pass, the IDs stable across passes
#   ControlIDs_HashMap     std::unordered_map lookups of the same 1,000 hints (the reference)
# Goal: ControlIDs_1000 / ControlIDs_HashMap <= 2.
torvo_bench(NAME imgui_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/imgui_bench.cpp
  DEPS engine_imgui)
