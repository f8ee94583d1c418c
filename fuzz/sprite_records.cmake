# Sprite and sprite-renderer records over arbitrary bytes (at most 256 KiB) through the streamed,
# byte-swapped and type-tree-matching readers. A sprite's render mesh must pass its load check (whole
# triangles, every index below the vertex count) and its coordinates, bounds and UV queries must stay
# inside it. The starting corpus in corpus/sprite_records/ is writer output and malformed copies, written by
# the SpriteTest and SpriteRendererComponent tests (SpriteRecordCorpus) when TORVO_SPRITE_RECORDS_CORPUS
# names the folder.
torvo_fuzz(NAME fuzz_sprite_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/sprite_records_fuzz.cpp DEPS engine_meshes)
