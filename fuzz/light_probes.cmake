# Light-probe assets over arbitrary bytes (at most 256 KiB): the streamed, byte-swapped and
# type-tree-matching readers of the asset, then walks from the input's starts and positions, each ending
# in a cell of the asset or in none with zero lighting. The starting corpus in corpus/light_probes/ is
# writer output, written by engine_camera_tests (LightProbeAsset) when TORVO_LIGHT_PROBES_CORPUS names
# the folder.
torvo_fuzz(NAME fuzz_light_probes SOURCES ${CMAKE_CURRENT_LIST_DIR}/light_probes_fuzz.cpp DEPS engine_camera)
