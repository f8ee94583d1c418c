# The GUI's automatic layout on the script runtime:
#   AutoLayout_1000Items   1,000 items in 50 nested stacks, one Layout pass (record, measure, arrange) and one
#                          Repaint pass (the placed rects handed back), through GUILayoutUtility
#   HandLayout_1000Items   the same items in plain structs, measured and arranged in two passes by hand and
#                          read back (the reference); both report the sum of the rects' fields (rect_sum)
#   CalcSize_ScriptView    GUIStyle.CalcSize of 1,000 labels through the script-side style view
#   CalcSize_Native        the native measure of the same labels called directly (the reference)
# Goals: AutoLayout_1000Items / HandLayout_1000Items <= 3; CalcSize_ScriptView / CalcSize_Native <= 1.5.
torvo_bench(NAME imgui_layout_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/imgui_layout_bench.cpp
  DEPS engine_imgui_manager engine_imgui_script engine_startup engine_text engine_textures engine_objects
    engine_core platform_runtime)
