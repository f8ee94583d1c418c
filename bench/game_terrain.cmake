# The terrain's fill triangulation (the ear clipper) of 500-node and 8,192-node ground outlines against
# GLU's tessellator on the same outline, and parsing a 1 MiB level file into records against
# protobuf-lite parsing the same records. GLU and protobuf serve these comparisons here only. The
# geometry and the reader are compiled in directly: they need nothing of the rest of the game.
find_package(Protobuf QUIET)
find_library(TORVO_BENCH_GLU GLU)
if(Protobuf_FOUND AND TORVO_BENCH_GLU)
  protobuf_generate_cpp(_terrain_pb_src _terrain_pb_hdr ${CMAKE_CURRENT_LIST_DIR}/game_terrain_level.proto)
  torvo_bench(NAME game_terrain_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_terrain_bench.cpp ${_terrain_pb_src}
      ${PROJECT_SOURCE_DIR}/game/terrain/TerrainGeometry.cpp ${PROJECT_SOURCE_DIR}/game/terrain/LevelFile.cpp
    DEPS torvo_levelwriter protobuf::libprotobuf-lite ${TORVO_BENCH_GLU})
  target_include_directories(game_terrain_bench PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
endif()
