# The headless back end's script parser (the player's --script text), fed outside bytes; its starting corpus
# (corpus/headless_script/) holds the player's input-check scripts.
torvo_fuzz(NAME fuzz_headless_script SOURCES ${CMAKE_CURRENT_LIST_DIR}/headless_script_fuzz.cpp DEPS platform_appkit)
