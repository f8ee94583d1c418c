# Lightmap settings records over arbitrary bytes (at most 64 KiB): the streamed, byte-swapped and
# type-tree-matching readers of the manager, then its after-load step and the scene steps that read what
# was loaded (the slots' ranges, the texture IDs, the mapping's removal of a scene). The starting corpus in
# corpus/lightmap_settings/ is writer output, written by engine_camera_settings_tests (LightmapSettings)
# when TORVO_LIGHTMAP_SETTINGS_CORPUS names the folder.
torvo_fuzz(NAME fuzz_lightmap_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/lightmap_settings_fuzz.cpp DEPS engine_camera)
