# The localisation strings-file reader, fed outside bytes; corpus (corpus/strings_file/) in the form the
# bundle files take, inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_strings_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/strings_file_fuzz.cpp DEPS nimbrel_core)
