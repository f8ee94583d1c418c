# Shader records over arbitrary bytes (at most 256 KiB): the streamed reader of the Shader record (its
# compressed sub-program blob decompressed with its sizes checked), then every sub-program index and the
# binary record reader over what was found. The starting corpus in corpus/shader_blob/ is writer output
# (the baked records of the bake helpers), kept by the shader object tests of engine_player_tests
# (ShaderRecordCorpus.KeptCorpusIsWhatTheWritersMake; TORVO_WRITE_SHADER_BLOB_CORPUS writes it).
torvo_fuzz(NAME fuzz_shader_blob SOURCES ${CMAKE_CURRENT_LIST_DIR}/shader_blob_fuzz.cpp
  DEPS engine_shaders_parser engine_shaders)
