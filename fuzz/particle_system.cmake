# Particle systems over arbitrary bytes: the streamed, byte-swapped and type-tree-matching readers of the
# settings and all eighteen modules, their clamps, then ten simulation steps of a system playing them
# (emission, spawning with start values and shapes, the step, collision against two planes, triggers,
# sub-emitter requests dispatched to a child, kills and bounds). The starting corpus in corpus/particle_system/ is writer output, made again by
# engine_particles_tests (ParticleSystemModulesTests) when TORVO_PARTICLE_SYSTEM_CORPUS names the folder.
# Inputs are capped at 256 KiB.
torvo_fuzz(NAME fuzz_particle_system SOURCES ${CMAKE_CURRENT_LIST_DIR}/particle_system_fuzz.cpp DEPS engine_particles)
