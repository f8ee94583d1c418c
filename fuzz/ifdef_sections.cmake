# The shader-source section extractor, fed program texts; its starting corpus (corpus/ifdef_sections/) is
# small GLSL texts with stage sections, each starting with the name of the section to cut.
torvo_fuzz(NAME fuzz_ifdef_sections SOURCES ${CMAKE_CURRENT_LIST_DIR}/ifdef_sections_fuzz.cpp DEPS engine_gfx)
