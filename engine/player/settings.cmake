# Build settings, player settings, the resource manager and the run-time-initialise-on-load manager.
torvo_sources(TARGET engine_player SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BuildSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeInitializeOnLoadManager.cpp)
# The run-time-initialise-on-load manager calls its methods through the script manager.
target_link_libraries(engine_player PUBLIC engine_scripting)
# The player settings refer to their textures as Texture2D references.
target_link_libraries(engine_player PUBLIC engine_textures)

torvo_test(NAME engine_player_settings_tests PROGRAM engine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/settings/SettingsTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/settings/BuildSettingsTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/settings/PlayerSettingsTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/settings/ResourceManagerTests.cpp
  DEPS engine_player engine_testsupport)
