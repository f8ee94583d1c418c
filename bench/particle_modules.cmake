# Particle modules: one step of 20,000 particles with velocity, force, rotation and clamp velocity over
# lifetime through the system's step against a hand-written loop of the same formulas (goal: 1.3x or
# less); one step of 10,000 particles bouncing inside six collision planes against a hand-written loop
# (goal: 1.2x or less).
torvo_bench(NAME particle_modules_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/particle_modules_bench.cpp
  DEPS engine_particles engine_player engine_startup_stages)
