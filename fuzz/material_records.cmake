# Material and ScriptMapper records over arbitrary bytes (at most 64 KiB): the first byte picks the class
# and the reader (streamed or byte-swapped), then the material builds its sheet without a shader and is
# written again, and the ScriptMapper answers a lookup. The starting corpus in corpus/material_records/ is
# writer output, kept by the shader object tests of engine_player_tests
# (ShaderRecordCorpus.KeptCorpusIsWhatTheWritersMake; TORVO_WRITE_MATERIAL_RECORDS_CORPUS writes it).
torvo_fuzz(NAME fuzz_material_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/material_records_fuzz.cpp
  DEPS engine_shaders_parser engine_shaders)
