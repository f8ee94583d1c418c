# Native bodies of the core script-side engine classes (Application, Debug, Object, Component,
# GameObject, Transform, Behaviour, MonoBehaviour) and of asynchronous operations and scene management,
# registered against engine_scripting_api's list.
add_library(engine_scripting_bindings STATIC
    ${CMAKE_CURRENT_LIST_DIR}/bindings/CoreBindings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bindings/ApplicationBindings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bindings/ObjectBindings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bindings/TransformBindings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bindings/BehaviourBindings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bindings/SceneBindings.cpp)
target_include_directories(engine_scripting_bindings PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_options(engine_scripting_bindings PRIVATE ${TORVO_WARNINGS})
target_link_libraries(engine_scripting_bindings PUBLIC engine_scripting engine_scripting_api engine_player)

torvo_test(NAME engine_scripting_bindings_tests LABEL unit NO_MAIN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/bindings/tests/BindingsTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bindings/tests/BindingsTestClasses.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bindings/tests/BindingsTestSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bindings/tests/SceneBindingTestClasses.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bindings/tests/SceneBindingTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bindings/tests/BindingTests.cpp
  DEPS engine_scripting_bindings engine_startup platform_runtime_lib engine_testsupport)
