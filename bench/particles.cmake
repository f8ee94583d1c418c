# Particle simulation: one step of 50,000 particles (gravity, ageing, kills, bounds) through the system's
# step against a hand-written structure-of-arrays loop over the same arrays (goal: 1.3x or less), and a
# frame of 100 systems of about 500 particles through the manager's hooks with 1 and 7 job workers.
torvo_bench(NAME particles_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/particles_bench.cpp
  DEPS engine_particles engine_player engine_startup_stages)
