# A skinned mesh and its renderer over arbitrary bytes (at most 512 KiB): the mesh record and the
# renderer record through the streamed, byte-swapped and type-tree-matching readers, then one CPU skin
# and blend pass of the renderer over the mesh. Bad indices, bone counts, weights or blend-shape ranges
# must leave the mesh empty or the skin refused, never read out of bounds. The starting corpus in
# corpus/skinned_mesh/ is writer output and malformed copies, written by the SkinnedMeshSkinning tests
# (SkinnedMeshCorpus) when TORVO_SKINNED_MESH_CORPUS names the folder.
torvo_fuzz(NAME fuzz_skinned_mesh SOURCES ${CMAKE_CURRENT_LIST_DIR}/skinned_mesh_fuzz.cpp DEPS engine_meshes)
