# The canvas UI's layout: a vertical group of 50 horizontal groups of 20 elements (1,000 rects) rebuilt
# through the layout rebuild task, against a hand-written two-pass computation of the same rects. Goal:
# 3x or less.
torvo_bench(NAME ui_layout_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_layout_bench.cpp
  DEPS engine_startup guisystem)
target_include_directories(ui_layout_bench PRIVATE ${PROJECT_SOURCE_DIR})
