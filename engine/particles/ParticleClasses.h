#pragma once
// The particle components as registered engine classes, with their class IDs and bases, so the add,
// remove and conflict rules and loading know them. Their own fields and behaviour come with the
// subsystem that owns them.
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PlaceholderClasses.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/legacy/LegacyParticleRenderer.h"
#include "engine/particles/legacy/LegacyParticles.h"
#include "engine/particles/rendering/ParticleSystemRenderer.h"

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses).
void RegisterParticlesClassCallbacks();
