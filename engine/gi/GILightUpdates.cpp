/*
 * Converts an engine light into one of the kit's three light records and queues it for the GI
 * worker. UpdateGILight filters the light, computes direction and colour with the helpers, then
 * fills the record that matches the type and wraps it in an update command keyed by the GUID. The
 * helpers keep no state and can be called on their own.
 */
#include "engine/gi/GILightUpdates.h"

#include <cmath>
#include <cstring>

#include "engine/gi/WorkerCommands.h"
#include "engine/shaders/ShaderPropertySheet.h"

namespace gi
{
void GetGILightDirection(const GILightSource& light, float (&out)[4])
{
    if (light.type == 2)
    {
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        return;
    }
    // This is the third column of the quaternion's rotation matrix, the rotated +Z axis, and it
    // assumes a unit quaternion. A quarter turn about Y (y = w = 0.7071) gives (1, 0, 0).
    const float x = light.rotation[0], y = light.rotation[1], z = light.rotation[2], w = light.rotation[3];
    out[0] = 2.0f * (x * z + w * y);
    out[1] = 2.0f * (y * z - w * x);
    out[2] = 1.0f - 2.0f * (x * x + y * y);
    out[3] = 0.0f;
}

void GetGILightColour(const GILightSource& light, float (&out)[4])
{
    // The scale is applied to the gamma-space colour before conversion; applying it afterwards
    // would give a different brightness, as the curve is not linear.
    const float scale = light.intensity * light.bounceIntensity;
    for (int c = 0; c < 3; ++c)
        out[c] = GammaToLinearSpace(light.colour[c] * scale);
    out[3] = light.colour[3] * scale;
}

void GetGISpotAngles(float spotAngleDegrees, float& coneAngle, float& innerAngle)
{
    const float pi = 3.1415927f;
    coneAngle = spotAngleDegrees / 360.0f * 2.0f * pi;
    const double half = double(spotAngleDegrees * 0.5f / 360.0f * 2.0f * pi);
    // The factor scales the tangent of the half angle, not the angle. A 30 degree spot has a cone
    // angle of 0.524 and an inner angle of about 0.381 radians (21.8 degrees).
    innerAngle = float(2.0 * std::atan(0.71875 * std::tan(half)));
}

bool UpdateGILight(const Geo::GeoGuid& guid, const GILightSource& light, Enlighten::Worker* updateManager,
                   const float* falloffTable)
{
    // An intensity of 0 passes this test and is still sent. With types outside 0..2 rejected here,
    // the switch's default case is reached by point lights only.
    if (!updateManager || light.type < 0 || light.type > 2 || light.bounceIntensity == 0.0f)
        return false;
    float direction[4], colour[4];
    GetGILightDirection(light, direction);
    GetGILightColour(light, colour);
    switch (light.type)
    {
    case 0: {
        Enlighten::Spotlight record;
        std::memcpy(record.position, light.position, sizeof light.position);
        std::memcpy(record.direction, direction, sizeof direction);
        std::memcpy(record.colour, colour, sizeof colour);
        record.range = light.range;
        GetGISpotAngles(light.spotAngle, record.coneAngle, record.innerAngle);
        record.falloffTable = falloffTable;
        Enlighten::UpdateLightCommandGeneric<Enlighten::Spotlight> command(record, guid, false, true, 0, 1);
        EnqueueCommand(*updateManager, command);
        return true;
    }
    case 1: {
        Enlighten::DirectionalLight record;
        std::memcpy(record.direction, direction, sizeof direction);
        std::memcpy(record.colour, colour, sizeof colour);
        Enlighten::UpdateLightCommandGeneric<Enlighten::DirectionalLight> command(record, guid, true, true, 0, 1);
        EnqueueCommand(*updateManager, command);
        return true;
    }
    default: {
        Enlighten::PointLight record;
        std::memcpy(record.position, light.position, sizeof light.position);
        std::memcpy(record.colour, colour, sizeof colour);
        record.range = light.range;
        record.falloffTable = falloffTable;
        Enlighten::UpdateLightCommandGeneric<Enlighten::PointLight> command(record, guid, false, true, 0, 1);
        EnqueueCommand(*updateManager, command);
        return true;
    }
    }
}
} // namespace gi
