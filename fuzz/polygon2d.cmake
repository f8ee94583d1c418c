# Polygon collider paths and sprite outlines into convex fixtures: the first byte picks either paths in
# Polygon2D's stream form (counts and raw float coordinates, NaN and huge values included) or a small
# RGBA region run through the outline generator; both go through DecomposePolygonPaths into fixtures
# on a Box2D world. The starting corpus (corpus/polygon2d/) comes from
# Physics2DPolygon.WriterOutputMakesThePolygonFuzzCorpus.
torvo_fuzz(NAME fuzz_polygon2d SOURCES ${CMAKE_CURRENT_LIST_DIR}/polygon2d_fuzz.cpp
  DEPS engine_physics2d engine_textures)
