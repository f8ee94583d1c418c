# Behaviours and their update managers, delayed calls, tags and layers, game object utilities and
# application pause, focus and quit. Built into engine_objects.
torvo_sources(TARGET engine_objects SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Behaviour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BehaviourManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DelayedCallManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TagManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameObjectUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApplicationPause.cpp)

torvo_test(NAME engine_objects_behaviours_tests PROGRAM engine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/behaviours/BehavioursTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/behaviours/BehavioursTestSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/behaviours/BehaviourTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/behaviours/DelayedCallTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/behaviours/TagManagerTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/behaviours/GameObjectUtilityTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/behaviours/SerializationTests.cpp
  DEPS engine_objects engine_testsupport)
