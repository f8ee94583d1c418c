# Script wrappers and object operations, component queries by script type, and the text asset.
torvo_sources(TARGET engine_scripting SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TextAsset.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScriptingObjectWrapper.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ComponentQueries.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScriptingObjectOperations.cpp)

torvo_test(NAME engine_scripting_wrappers_tests PROGRAM engine_tests LABEL unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/wrappers/WrappersTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wrappers/WrappersTestClasses.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wrappers/TextAssetTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wrappers/RuntimeInitializeTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wrappers/WrappersTestSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wrappers/WrapperTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wrappers/ComponentQueryTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wrappers/ComponentHooksTests.cpp
  DEPS engine_scripting engine_player platform_runtime_lib engine_testsupport)
