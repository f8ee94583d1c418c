# The canvas UI's graphics: 500 images (stretched, nine-sliced, tiled 4 x 4 and radially filled) populated
# through the vertex builder against a hand-written emitter of the same quads into a vector of 60-byte
# vertices (goal: 1.5x or less), and an idle frame over 500 static images as a share of a 60 Hz frame
# (goal: under 1 %, with no rebuild queued).
torvo_bench(NAME ui_graphics_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_graphics_bench.cpp
  DEPS engine_startup guisystem engine_ui)
target_include_directories(ui_graphics_bench PRIVATE ${PROJECT_SOURCE_DIR})
