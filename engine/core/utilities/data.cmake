# Arrays and pools, version strings, hashes, paths, preferences and application folders.
torvo_sources(TARGET engine_core SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Preferences.cpp)
