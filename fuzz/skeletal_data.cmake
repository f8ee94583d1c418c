# The skeletal runtime's data format fed arbitrary text: what reads writes back to the same data, its
# events lie inside their animations in time order, and an animation state plays it (set, queue, update,
# clear) with notifications that name its animations; its starting corpus (corpus/skeletal_data/) is
# written by the skeletal tests' writer (TORVO_WRITE_SKELETAL_CORPUS), inputs capped at the format's 64 KiB.
torvo_fuzz(NAME fuzz_skeletal_data SOURCES ${CMAKE_CURRENT_LIST_DIR}/skeletal_data_fuzz.cpp
  DEPS platform_skeletal)
