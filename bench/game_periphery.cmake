# The game's peripheral readers: the JSON text records of a 1 MiB JSON text (the game's JSON reader, then
# one keyed record per object) against nlohmann-json building the same six texts per object (goal at most
# 1.5x; a benchmark-only reference, used when installed); and the photo plug-in's snapshot of a 1334 x 750
# RGBA frame (rows swapped, RGB PNG) against a hand-written libpng write of the same pixels (goal at most
# 1.1x).
find_package(nlohmann_json QUIET)
find_package(PNG REQUIRED)
if(nlohmann_json_FOUND)
  torvo_bench(NAME game_periphery_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_periphery_bench.cpp
    DEPS game nlohmann_json::nlohmann_json PNG::PNG)
  target_include_directories(game_periphery_bench PRIVATE ${PROJECT_SOURCE_DIR})
endif()
