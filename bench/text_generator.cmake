# TextGenerator.Populate on an unchanged string and settings (the script-side cache hit) against one
# comparison of the same text as two std::u16string.
torvo_bench(NAME text_generator_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_generator_bench.cpp
  DEPS engine_text engine_player_bindings)
