# The script manager and script assets: runtime start, MonoManager, the scripting manager's class
# tables, MonoScript and its script caches, object reference transfer.
torvo_sources(TARGET engine_scripting SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ScriptingManager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MonoManager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MonoScript.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MonoScriptCache.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ObjectReferenceTransfer.cpp)

torvo_test(NAME engine_scripting_scriptmanager_tests PROGRAM engine_tests LABEL unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/scriptmanager/ScriptManagerTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/scriptmanager/ScriptManagerTestClasses.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/scriptmanager/ScriptingManagerTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/scriptmanager/MonoScriptCacheTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/scriptmanager/MonoManagerTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/scriptmanager/ObjectReferenceTransferTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/scriptmanager/MonoScriptTests.cpp
  DEPS engine_scripting engine_scripting_serialization platform_runtime_lib engine_testsupport)
# Its file-local names clash with a neighbour's in a unity batch.
torvo_unity_skip(engine_scripting MonoScriptCache.cpp)
