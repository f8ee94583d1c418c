# Particle rendering: the billboard vertices of 16,384 particles through the geometry generator against a
# hand-written quad expansion into the same 52-byte layout (goal: 1.2x or less), and the distance sort of
# 50,000 particles against std::sort of (key, index) pairs (goal: 1.2x or less).
torvo_bench(NAME particle_render_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/particle_render_bench.cpp
  DEPS engine_particles)
