# Particle simulation: one step of 1,000, 10,000 and 50,000 particles (gravity, ageing, kills, bounds)
# through the system's step against the same formulas as plain loops over std::vector arrays (goal: 1.2x
# or less), the project's hand loop over the store's own arrays, and frames of 100 systems of about 500
# particles and of one system of about 1,000 through the manager's hooks with 0, 1 and 7 job workers.
torvo_bench(NAME particles_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/particles_bench.cpp
  DEPS engine_particles engine_player engine_startup_stages)
