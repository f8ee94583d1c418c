# The header text of a web response as the request parses it (WWWRequest::OnResponse); corpus
# (corpus/www_response/) holds header texts of test-server replies in the shell's format, inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_www_response SOURCES ${CMAKE_CURRENT_LIST_DIR}/www_response_fuzz.cpp DEPS engine_player_web)
