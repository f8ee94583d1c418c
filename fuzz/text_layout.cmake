# Text layout over arbitrary UTF-16 text and settings, with the synthetic static font and with DejaVu Sans as
# a dynamic font, asserting that no vertex is written past 4n + 4 and no index points past the written
# vertices; and stored text mesh and GUI text records through the three readers; inputs capped at 64 KiB. The starting corpus in corpus/text_layout/ holds the layout table's
# cases in this target's input form.
torvo_fuzz(NAME fuzz_text_layout SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_layout_fuzz.cpp DEPS engine_text)
