# The strict integer reading of ad description values against the C library's reading of the same text;
# corpus (corpus/strict_int/) hand-written edge values.
torvo_fuzz(NAME fuzz_strict_int SOURCES ${CMAKE_CURRENT_LIST_DIR}/strict_int_fuzz.cpp DEPS nimbrel_ads)
