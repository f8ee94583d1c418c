# Logging, command line, strings and formatting, callback lists and registered statics.
torvo_sources(TARGET engine_core SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Logging.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandLine.cpp)
