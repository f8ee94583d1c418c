# Time manager (slot 7) and input manager (slot 1).
torvo_sources(TARGET engine_player SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TimeManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputManager.cpp)

torvo_test(NAME engine_player_timeinput_tests PROGRAM engine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/timeinput/TimeInputTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/timeinput/TimeManagerTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/timeinput/InputManagerTests.cpp
  DEPS engine_player engine_testsupport)
