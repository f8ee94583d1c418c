# Object rules: adding components, destroying objects, batched deletion, cloning, rect transforms and
# unloading unused assets.
torvo_sources(TARGET engine_objects SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AddComponent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineClassOfType.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DestroyObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BatchDelete.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CloneObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnloadUnusedAssets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transform/RectTransform.cpp)

torvo_test(NAME engine_objects_rules_tests PROGRAM engine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/rules/RulesTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/rules/AddComponentTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/rules/DestroyObjectTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/rules/CloneObjectTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/rules/RectTransformTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/rules/RectTransformDriversTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/rules/UnloadUnusedAssetsTests.cpp
  DEPS engine_objects engine_testsupport)
