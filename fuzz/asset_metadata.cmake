# The asset metadata readers, fed outside bytes; corpus (corpus/asset_metadata/) holds answers of the fake
# cloud's apdrive routes, written by AssetServiceE2eTest with TORVO_WRITE_CLOUD_CORPUS=<source root>; inputs
# capped at 1 MiB.
torvo_fuzz(NAME fuzz_asset_metadata SOURCES ${CMAKE_CURRENT_LIST_DIR}/asset_metadata_fuzz.cpp DEPS nimbrel_assets)
