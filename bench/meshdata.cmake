# Mesh record reading: the stream read plus the load check of a 65,535-vertex mesh against a memcpy of
# its bytes, and decompressing the same mesh stored at level 2 against Draco decoding it at like
# quantisation. Draco serves this comparison only; the product does not use it.
find_package(draco REQUIRED)
torvo_bench(NAME meshdata_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/meshdata_bench.cpp
  DEPS engine_meshes draco::draco)
