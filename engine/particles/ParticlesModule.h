#pragma once
// The particle module's start-up: it publishes its IParticleSystem (engine/interfaces/IParticleSystem.h).
#include "engine/interfaces/IParticleSystem.h"

// Adds the particle module's start-up callbacks (once): the initialisation without graphics creates and
// publishes the module, the graphics initialisation has nothing to do, the clean-up frees it.
void RegisterParticlesModule();
// The callbacks themselves (each does nothing when already done).
void InitializeParticlesModule();
void CleanupParticlesModule();
