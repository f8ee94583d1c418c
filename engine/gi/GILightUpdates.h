#pragma once
// Turning a realtime light into the GI kit's light record and handing it to the GI worker as an
// update-light command (spot -> Spotlight, directional -> DirectionalLight, point -> PointLight; area
// lights and lights with bounce intensity 0 are not sent). Colours go to the kit in linear space.
#include <cstdint>

#include "platform/gikit/Lights.h"

namespace gi
{
// What the conversion reads of an engine light.
struct GILightSource
{
    int32_t type = 2; // the engine's light type: 0 spot, 1 directional, 2 point, 3 area
    float colour[4] = {1, 1, 1, 1};
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f; // degrees
    float bounceIntensity = 1.0f;
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1}; // quaternion x, y, z, w
};

// The direction the light faces (forward axis rotated), (0, 0, 0, 0) for a point light.
void GetGILightDirection(const GILightSource& light, float (&out)[4]);
// Each channel x intensity x bounce intensity, to linear (GammaToLinearSpace: no clamping above 1);
// alpha scaled the same, not converted.
void GetGILightColour(const GILightSource& light, float (&out)[4]);
// The full cone angle and the inner angle in radians, from the spot angle in degrees.
void GetGISpotAngles(float spotAngleDegrees, float& coneAngle, float& innerAngle);

// Issues the command for the light with `guid` (its settings hash); false when nothing is sent. The
// falloff table is the runtime manager's, read by the worker whenever it runs the command.
bool UpdateGILight(const Geo::GeoGuid& guid, const GILightSource& light, Enlighten::Worker* updateManager,
                   const float* falloffTable);
} // namespace gi
