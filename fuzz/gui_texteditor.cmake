# The text editor behind the GUI's text fields driven by outside bytes: key strings of the binding table,
# typed characters, selections, pastes and composition strings on single- and multi-line editors. After
# every step the caret and the anchor lie in 0 to the text's length and the text is valid UTF-16. Its
# starting corpus is corpus/gui_texteditor/; inputs are capped at 64 KiB.
torvo_fuzz(NAME fuzz_gui_texteditor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_texteditor_fuzz.cpp
  DEPS engine_imgui_script engine_startup engine_objects engine_core platform_runtime)
