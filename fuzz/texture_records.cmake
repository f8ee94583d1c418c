# Texture records over arbitrary bytes (at most 256 KiB): Texture2D, Cubemap, Texture2DArray, Texture3D
# and RenderTexture through the streamed, byte-swapped and type-tree-matching readers. What a read keeps
# must agree with its sizes. The starting corpus in corpus/texture_records/ is writer output and malformed
# copies, written by the Texture2DTest and TextureVolumes tests (TextureRecordCorpus) when
# TORVO_TEXTURE_RECORDS_CORPUS names the folder.
torvo_fuzz(NAME fuzz_texture_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/texture_records_fuzz.cpp DEPS engine_textures)
