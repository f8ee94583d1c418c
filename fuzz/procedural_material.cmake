# ProceduralMaterial and ProceduralTexture records over arbitrary bytes (at most 256 KiB): the first byte
# picks the class and the reader (streamed or byte-swapped); the material then loads without its package
# and is written again and read back. The starting corpus in corpus/procedural_material/ is writer
# output, kept by the procedural tests of engine_player_tests
# (ProceduralCorpus.KeptCorpusIsWhatTheWritersMake; TORVO_WRITE_PROCEDURAL_MATERIAL_CORPUS writes it).
torvo_fuzz(NAME fuzz_procedural_material SOURCES ${CMAKE_CURRENT_LIST_DIR}/procedural_material_fuzz.cpp
  DEPS engine_textures_procedural)
