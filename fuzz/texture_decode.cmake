# Compressed texture levels over arbitrary bytes: PVRTC, ETC/ETC2/EAC and ASTC decoding, region
# decompression and rectangle reads, with sizes up to 256 x 256 and bytes up to 256 KiB. The starting corpus
# in corpus/texture_decode/ holds codec-made ASTC blocks and hand-made ETC/EAC/PVRTC blocks, written by
# engine_textures_e2e_tests (TextureDecodeCorpus.*) when TORVO_TEXTURE_DECODE_CORPUS names the folder.
torvo_fuzz(NAME fuzz_texture_decode SOURCES ${CMAKE_CURRENT_LIST_DIR}/texture_decode_fuzz.cpp DEPS engine_textures)
