# The canvas batch build (gathering, depth grid and sort, batch formation) on the calling thread, fed
# render nodes and items made from outside bytes: rectangles that are not numbers, infinite or huge,
# up to 70,000 vertices an item, materials and clip rectangles; corpus (corpus/canvas_batch/), inputs
# capped at 64 KiB.
torvo_fuzz(NAME fuzz_canvas_batch SOURCES ${CMAKE_CURRENT_LIST_DIR}/canvas_batch_fuzz.cpp
  DEPS engine_ui)
