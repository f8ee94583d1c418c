# Particle renderers over arbitrary bytes: the streamed, byte-swapped and type-tree-matching readers of
# class 199 (ParticleSystemRenderer) with its consistency check, then the billboard vertices of a few
# particles drawn with whatever settings the read left; and of the legacy ellipsoid emitter (15) and
# animator (12), which then place and animate a few particles; and of the legacy renderer (26), whose quads
# are then written for a few particles. The starting corpus in corpus/particle_renderers/
# is writer output, made again by engine_particles_component_tests (ParticleSystemRendererComponent) when
# TORVO_PARTICLE_RENDERER_CORPUS names the folder. Inputs are capped at 64 KiB.
torvo_fuzz(NAME fuzz_particle_renderers SOURCES ${CMAKE_CURRENT_LIST_DIR}/particle_renderers_fuzz.cpp
  DEPS engine_particles)
