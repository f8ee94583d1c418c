# The SDK's JSON reader, fed outside bytes; its starting corpus is writer output (corpus/json/).
torvo_fuzz(NAME fuzz_json SOURCES ${CMAKE_CURRENT_LIST_DIR}/json_fuzz.cpp DEPS vortel_util)
