# Global event points, async operations, module interfaces and platform answers.
torvo_sources(TARGET engine_player SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GlobalEvents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AsyncOperation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuleInterfaces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlatformInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GUIEventManager.cpp)
target_link_libraries(engine_player PUBLIC engine_imgui)

# Its tests raise the global events with made-up scenes: the group's own start-up creates no scene manager
# to receive them, and each group of the program runs in a process of its own.
torvo_test(NAME engine_player_events_tests PROGRAM engine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/events/EventsTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/events/GlobalEventsTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/events/AsyncOperationTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/events/ModuleInterfacesTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/events/PlatformInfoTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/events/GUIEventManagerTests.cpp
  DEPS engine_player engine_testsupport)
