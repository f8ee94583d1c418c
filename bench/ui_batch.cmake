# The canvas batch build (gathering, depth grid and sort, batch formation) on the calling thread over
# 2,000 canvas elements, against a minimal batcher (a stable sort by material and texture and one copy of
# the vertices) in the same binary; and an idle frame of the canvas manager over such a canvas.
torvo_bench(NAME ui_batch_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_batch_bench.cpp
  DEPS engine_ui engine_meshes engine_shaders engine_textures engine_camera)
