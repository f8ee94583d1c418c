# The GLSL stage split and source patches of the OpenGL ES programs (stage split, header split, precision
# and Adreno insertion, the cube-lod workaround and the attribute-name scan), fed program texts from assets;
# its starting corpus (corpus/glsl_stages/) is the device tests' hand-written programs; inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_glsl_stages SOURCES ${CMAKE_CURRENT_LIST_DIR}/glsl_stages_fuzz.cpp DEPS engine_gfx_glslsource)
