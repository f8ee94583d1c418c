# Text layout against HarfBuzz (libharfbuzz-dev, bench only) and the generator cache's hit path:
#   Layout_Engine      TextLayout of a wrapped 2,000-character paragraph with the default dynamic font
#   Shape_HarfBuzz     hb_shape of the same text with a face of the same font bytes at the same size
#   CacheHits_200      200 generator lookups of unchanged texts, one frame's worth (share of 16.67 ms)
# Goals: Layout_Engine / Shape_HarfBuzz <= 1.0; CacheHits_200 under 1 % of a 60 Hz frame.
torvo_bench(NAME textlayout_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/textlayout_bench.cpp
  DEPS engine_text engine_startup_stages)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TORVO_BENCH_HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
target_link_libraries(textlayout_bench PRIVATE PkgConfig::TORVO_BENCH_HARFBUZZ)
