# The canvas UI's text: rebuilding the geometry of a text of 500 characters (wrapped, rich text) against
# the engine's text generator populating the same text with the same settings alone (goal: 1.3x or less);
# pasting 10,000 characters into a person-name input field against a hand-written filter loop over the
# same text (goal: 3x or less).
torvo_bench(NAME ui_text_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_text_bench.cpp
  DEPS engine_startup guisystem engine_ui engine_text)
target_include_directories(ui_text_bench PRIVATE ${PROJECT_SOURCE_DIR})
