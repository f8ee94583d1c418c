# The lens-flare asset read from outside bytes (native and byte-swapped stream forms): its texture
# reference, layout, fog flag and elements (each element count checked against the bytes left by the
# reader), then every element's quad built for a flare in front of a camera; an image index with no image
# in the layout draws nothing. Starting corpus in corpus/flare_asset/, written by
# FlareAsset.RecordsRoundTripAndBadLayoutsDrawNothing with TORVO_WRITE_FUZZ_CORPUS set; inputs capped at
# 64 KiB.
torvo_fuzz(NAME fuzz_flare_asset SOURCES ${CMAKE_CURRENT_LIST_DIR}/flare_asset_fuzz.cpp
  DEPS engine_camera engine_objects)
