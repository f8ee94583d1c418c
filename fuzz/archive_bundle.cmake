# The asset bundle object read from outside bytes (native and byte-swapped stream forms), then its name
# lookups and preload slices; starting corpus in corpus/archive_bundle/, written by the asset-bundle tests
# (AssetBundleObjectTest.Corpus with TORVO_WRITE_BUNDLE_CORPUS set), inputs capped at 64 KiB. Built from
# the object's own sources so that it needs neither the player nor the script runtime.
set(_torvo_bundles ${PROJECT_SOURCE_DIR}/engine/player/assetbundles)
torvo_fuzz(NAME fuzz_archive_bundle
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/archive_bundle_fuzz.cpp ${_torvo_bundles}/AssetBundle.cpp
    ${_torvo_bundles}/AssetBundleManager.cpp ${_torvo_bundles}/AssetBundleFileSystem.cpp
    ${PROJECT_SOURCE_DIR}/engine/player/SceneBundlePathLookup.cpp
  DEPS engine_objects engine_files)
