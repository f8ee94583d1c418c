# Library source of the Metal layer (GLSL ES sections from shader data in bundles): the section split, the
# entry-point lookups and the binding scan, without GL; corpus (corpus/metal_library/) written by hand in the
# form our shader tools write, inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_metal_library SOURCES ${CMAKE_CURRENT_LIST_DIR}/metal_library_fuzz.cpp DEPS platform_metal)
