# Rich-text markup read into format changes, validated and walked; inputs capped at 64 KiB. The starting
# corpus in corpus/richtext/ (UTF-16 texts of the markup tests) is written by engine_text_e2e_tests
# (FontTest.Corpus) with TORVO_FONT_CORPUS set.
torvo_fuzz(NAME fuzz_richtext SOURCES ${CMAKE_CURRENT_LIST_DIR}/richtext_fuzz.cpp DEPS engine_text)
