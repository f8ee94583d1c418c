# The SDK's JSON reader and writer, fed outside bytes; its starting corpus (corpus/json/) is writer output
# plus texts of surrogate escapes, stray bytes and numbers at the edges of precision.
torvo_fuzz(NAME fuzz_json SOURCES ${CMAKE_CURRENT_LIST_DIR}/json_fuzz.cpp DEPS vortel_util)
