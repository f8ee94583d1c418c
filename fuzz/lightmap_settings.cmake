# Lightmap settings and reflection probe records over arbitrary bytes (at most 64 KiB): the streamed,
# byte-swapped and type-tree-matching readers, then the manager's after-load step and the scene steps that
# read what was loaded (the slots' ranges, the texture IDs, the mapping's removal of a scene), or the
# probe's texture and resolution. The starting corpus in corpus/lightmap_settings/ is writer output,
# written by engine_camera_settings_tests (LightmapSettings) and the SceneCullingCore group
# (ReflectionProbes) when TORVO_LIGHTMAP_SETTINGS_CORPUS names the folder.
torvo_fuzz(NAME fuzz_lightmap_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/lightmap_settings_fuzz.cpp DEPS engine_camera)
