# Library source of the Metal layer (GLSL ES sections from shader data in bundles): the section split, the
# entry-point lookups and the binding scan, without GL; inputs capped at 64 KiB. The corpus
# (corpus/metal_library/): the libraries torvo_shaderbake writes for sample shaders
# ("torvo_shaderbake --metal-libraries corpus/metal_library/NAME samples/shaders/SHADER.shader
# samples/shaders/NAME.glsl OUT" gives NAME.vertex.glsl and NAME.fragment.glsl), and damaged forms by hand.
torvo_fuzz(NAME fuzz_metal_library SOURCES ${CMAKE_CURRENT_LIST_DIR}/metal_library_fuzz.cpp DEPS platform_metal)
