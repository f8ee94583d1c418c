# The graphics layer's vector kernels against glm (with its SSE code; glm is used only here): the 4x4
# product, TransformVertices group 1 and four-bone SkinVertices over 10,000 vertices.
torvo_bench(NAME gles_kernels_bench SOURCES gles_kernels_bench.cpp DEPS engine_gfx engine_core)
