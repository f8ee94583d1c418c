# The JSON-to-variant-map conversion, fed outside bytes; corpus (corpus/variant_json/) in the compact form
# of our JSON writer, inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_variant_json SOURCES ${CMAKE_CURRENT_LIST_DIR}/variant_json_fuzz.cpp DEPS nimbrel_core)
