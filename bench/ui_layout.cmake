# The canvas UI's layout: a vertical group of 50 horizontal groups of 20 elements (1,000 rects) rebuilt
# through the layout rebuild task, against a hand-written two-pass computation of the same rects. Goal:
# 3x or less. One frame of a scroll view of 200 rows under a rect mask, dragged every frame, as a share of
# a 60 Hz frame. Goal: under 2 %.
torvo_bench(NAME ui_layout_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_layout_bench.cpp
  DEPS engine_startup guisystem engine_ui)
target_include_directories(ui_layout_bench PRIVATE ${PROJECT_SOURCE_DIR})
