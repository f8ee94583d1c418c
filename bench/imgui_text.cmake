# The GUI's text editor and scroll areas: word and line moves over a 10,000-character text through the
# editor against a hand-written scan for the same word and line starts (goal: 2x or less), and a scroll
# area of 1,000 labels placed by the automatic layout, one Layout and one Repaint pass (goal: under 5 %
# of a 16.67 ms frame).
torvo_bench(NAME imgui_text_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/imgui_text_bench.cpp
  DEPS engine_imgui_manager engine_imgui_script engine_startup engine_objects engine_core platform_runtime)
