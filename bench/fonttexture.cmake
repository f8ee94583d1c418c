# Preparing 500 new glyphs of the default dynamic font at two sizes against bare FreeType loads with
# rendering of the same glyphs, and packing 2,000 glyph cells with the font's corner packer against
# stb_rect_pack (libstb-dev, header only) into the same area.
torvo_bench(NAME fonttexture_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fonttexture_bench.cpp
  DEPS engine_text engine_startup_stages)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TORVO_BENCH_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
target_link_libraries(fonttexture_bench PRIVATE PkgConfig::TORVO_BENCH_FREETYPE)
