# A web response as the script side reads it (WWW.ParseHeaders, the charset choice and the text decode);
# corpus (corpus/www_text/) holds test-server replies in the shell's header format followed by a blank line
# and a body, with and without charsets; inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_www_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/www_text_fuzz.cpp DEPS engine_scripting_api)
