#pragma once
// The particle components of a sample's scripted and prefab objects: "particles = ..." (a particle system
// with its modules, or "legacy | ..." for a legacy ellipsoid emitter with its animator) and
// "particles.renderer = SHADER | ..." (the system's renderer, or the legacy emitter's).
#include <optional>
#include <string>

#include "tools/databuilder/ObjectComponents.h"

std::optional<std::string> WriteParticleComponent(const ComponentLine& sampleLine,
                                                  const ObjectComponentSources& from);
