# The GI data-file readers over arbitrary bytes (at most 1 MiB): the first byte picks the kind (input
# workspace, visibility, cluster albedo, system core, chart map, probe-set core, probe positions, RGBX texture) and the
# rest is the file. A reader yields a whole object or none, never reads outside its input and never
# allocates more than the input could hold. The starting corpus in corpus/gi_blocks/ is the fixture
# writer's and the scene writer's output ("scene-*"), written by engine_gi_tests (GIDataFiles) when
# TORVO_GI_BLOCKS_CORPUS names the folder.
torvo_fuzz(NAME fuzz_gi_blocks SOURCES ${CMAKE_CURRENT_LIST_DIR}/gi_blocks_fuzz.cpp DEPS engine_gi)
