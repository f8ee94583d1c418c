# Mesh deformation and sprite batching: DeformSkinnedMesh over 10,000 four-bone vertices with normals and
# tangents against a hand-written scalar loop and the same work in glm (SSE on; glm is used only here), and
# writing 1,000 atlas sprites into batch chunks against a memcpy of the same vertex bytes.
torvo_bench(NAME meshes_bench SOURCES meshes_bench.cpp DEPS engine_meshes engine_core)
