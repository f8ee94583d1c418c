# Font file bytes as a dynamic font's embedded data: faces opened, metrics computed, glyphs rasterised and
# packed; inputs capped at 1 MiB. The starting corpus in corpus/font_face/ (prefixes of DejaVu Sans and a
# font that is not one) is written by engine_text_e2e_tests (FontTest.Corpus) with TORVO_FONT_CORPUS set.
torvo_fuzz(NAME fuzz_font_face SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_face_fuzz.cpp DEPS engine_text)
