# Script invocations, script components (behaviours), their messages and repeating invokes.
torvo_sources(TARGET engine_scripting SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ScriptingArguments.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScriptingInvocation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MonoBehaviour.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScriptFieldTransferHooks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RepeatingInvoke.cpp
    ${CMAKE_CURRENT_LIST_DIR}/YieldedOperation.cpp)

# The test script classes and their helpers, shared by the tests and the benchmark.
add_library(engine_scripting_behaviour_testclasses STATIC
  ${CMAKE_CURRENT_LIST_DIR}/tests/behaviour/BehaviourTestClasses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/behaviour/BehaviourTestSupport.cpp)
target_compile_options(engine_scripting_behaviour_testclasses PRIVATE ${TORVO_WARNINGS})
target_link_libraries(engine_scripting_behaviour_testclasses PUBLIC engine_scripting)

torvo_test(NAME engine_scripting_behaviour_tests PROGRAM engine_tests LABEL unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/behaviour/BehaviourTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/behaviour/InvocationTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/behaviour/LifecycleTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/behaviour/MessageTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/behaviour/RepeatingInvokeTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/behaviour/TransferTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/behaviour/AsyncYieldTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/behaviour/UnloadScriptReferencesTests.cpp
  DEPS engine_scripting_behaviour_testclasses engine_startup engine_testsupport)
