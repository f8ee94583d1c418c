# The canvas UI's input field edited by outside bytes: typed characters, key events with modifiers,
# composition strings, pastes, whole strings and caret and selection moves, on fields of every content
# kind and line mode with a character limit. After every step both ends of the selection lie in 0 to the
# text's length and the limit holds. Its starting corpus is corpus/inputfield_edit/; inputs are capped at
# 64 KiB.
torvo_fuzz(NAME fuzz_inputfield_edit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/inputfield_edit_fuzz.cpp
  DEPS engine_startup guisystem engine_ui engine_text)
