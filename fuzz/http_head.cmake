# The HTTP layer's reading of response heads and cookies, fed outside bytes one line at a time: status
# lines, Content-Length values and the cookie storage's lines with their URL match; corpus
# (corpus/http_head/) the hostile server's heads and cookie lines, inputs capped at 256 KiB (the most
# head bytes a transfer reads).
torvo_fuzz(NAME fuzz_http_head SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_head_fuzz.cpp DEPS vortel_net)
