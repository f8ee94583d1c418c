# Shader text (scanner, grammar, builder) on the null device, inputs up to 256 KiB; the starting corpus
# in corpus/tintwork/ holds the runtime tests' fixture texts and the error shader.
torvo_fuzz(NAME fuzz_tintwork SOURCES ${CMAKE_CURRENT_LIST_DIR}/tintwork_fuzz.cpp DEPS engine_shaders_parser engine_shaders)
