# The shader runtime: variant-cache hits of Program::FindSubProgram against std::unordered_map keyed by the
# 128-bit keyword set, and parsing plus building a compiled shader text against the scanner alone.
torvo_bench(NAME shaders_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shaders_bench.cpp
  DEPS engine_shaders_parser engine_shaders engine_gfx engine_core)
