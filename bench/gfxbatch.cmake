# DynamicBatchMesh of small meshes into a chunk of bench-local memory, against a glm loop that writes
# the same world-space vertices. glm serves this comparison only; the product does not use it.
find_package(glm REQUIRED)
torvo_bench(NAME gfxbatch_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gfxbatch_bench.cpp
  DEPS engine_gfx glm::glm)
