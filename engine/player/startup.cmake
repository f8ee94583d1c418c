# The start-up stages every engine test program runs too (library engine_startup_stages): they reach
# only the object model, the files and the core, so a test program links only what it starts.
add_library(engine_startup_stages STATIC ${CMAKE_CURRENT_LIST_DIR}/startup/EngineStages.cpp)
target_include_directories(engine_startup_stages PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_options(engine_startup_stages PRIVATE ${TORVO_WARNINGS})
target_link_libraries(engine_startup_stages PUBLIC engine_objects engine_files engine_core)

# The default-resource table (library engine_builtin_resources): it needs only the object model and the
# persistent manager, so the script bodies that look default resources up link it below the start-up,
# which fills and empties it.
add_library(engine_builtin_resources STATIC ${CMAKE_CURRENT_LIST_DIR}/startup/BuiltinResourceManager.cpp)
target_include_directories(engine_builtin_resources PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_options(engine_builtin_resources PRIVATE ${TORVO_WARNINGS})
target_link_libraries(engine_builtin_resources PUBLIC engine_objects engine_core)

# Engine start-up and stop (library engine_startup): it ties every subsystem together, so it sits above
# all of them.
add_library(engine_startup STATIC
  ${CMAKE_CURRENT_LIST_DIR}/startup/EngineStartup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup/ScriptRuntimeHooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup/PlayerStartup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup/GfxPlayerServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup/PlayerShaders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup/EngineClassRegistration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup/VRDeviceRegistry.cpp)
target_include_directories(engine_startup PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_options(engine_startup PRIVATE ${TORVO_WARNINGS})
target_link_libraries(engine_startup PUBLIC
  engine_startup_stages engine_builtin_resources engine_preload guisystem engine_player engine_player_bindings engine_player_web engine_scripting_serialization engine_scripting_api
  engine_scripting engine_player_assetbundles engine_camera engine_meshes
  engine_text engine_imgui_manager engine_physics engine_physics2d engine_audio engine_particles engine_network engine_ui
  engine_gi engine_animation engine_shaders_parser engine_shaders engine_textures engine_textures_procedural engine_renderloops engine_meshes_batching engine_gfx engine_objects engine_files engine_core)
torvo_unity_library(engine_startup)

torvo_test(NAME engine_player_startup_tests PROGRAM engine_e2e_tests LABEL e2e
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/startup/StartupTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/startup/BuiltinResourceTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/startup/DamagedDataTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/startup/VRDeviceRegistryTests.cpp
  DEPS engine_startup engine_testsupport)

# Every subsystem's component classes registered together: it tests the engine's classes as the start-up
# registers them, so it lives with the start-up.
torvo_test(NAME engine_component_classes_tests PROGRAM engine_tests LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/startup/ComponentClassesTests.cpp
  DEPS engine_text engine_meshes engine_camera engine_physics engine_physics2d engine_audio engine_particles
       engine_network engine_ui engine_animation engine_shaders engine_testsupport)
