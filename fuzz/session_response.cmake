# A session answer (register, login, restore) fed outside bytes: its device log level and then the whole
# answer read into a session; corpus (corpus/session_response/) from the fake cloud's answers, inputs
# capped at 1 MiB.
torvo_fuzz(NAME fuzz_session_response SOURCES ${CMAKE_CURRENT_LIST_DIR}/session_response_fuzz.cpp
  DEPS nimbrel_session)
