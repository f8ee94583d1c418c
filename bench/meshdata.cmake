# Mesh record reading: the stream read plus the load check of a 65,535-vertex mesh against a memcpy of
# its bytes, and decompressing the same mesh stored at level 2.
torvo_bench(NAME meshdata_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/meshdata_bench.cpp
  DEPS engine_meshes)
