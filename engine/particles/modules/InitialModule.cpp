#include "engine/particles/modules/InitialModule.h"

#include "engine/core/utilities/Logging.h"
#include "engine/particles/ParticleStore.h"
#include "engine/particles/ParticleSystemSettings.h"

#include <algorithm>
#include <atomic>
#include <cmath>

const char kParticleGravityWithoutPhysicsWarning[] =
    "The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value "
    "for gravity. Disable stripping in Player Settings to fix this.";

namespace
{
// Set by whichever thread shows the warning first.
std::atomic<bool> g_GravityWarningShown{false};

void SetScalar(MinMaxCurve& curve, float scalar)
{
    curve.scalar = scalar;
    curve.Rebuild();
}

void ClampScalar(MinMaxCurve& curve, float lo, float hi)
{
    // NaN becomes the lower bound.
    SetScalar(curve, curve.scalar >= lo ? std::min(curve.scalar, hi) : lo);
}
} // namespace

InitialModule::InitialModule() : ParticleSystemModule(true)
{
    SetScalar(startLifetime, 5.0f);
    SetScalar(startSpeed, 5.0f);
    for (MinMaxCurve* curve : {&startSize, &startSizeY, &startSizeZ})
        curve->Rebuild();
    for (MinMaxCurve* curve : {&startRotationX, &startRotationY, &startRotation})
        SetScalar(*curve, 0.0f);
}

void InitialModule::ResetSeed(const ParticleSystemSettings& settings)
{
    random.SetSeed(settings.randomSeed);
}

void InitialModule::Start(const ParticleSystemSettings& settings, ParticleStore& store,
                          const Matrix4x4f& emitter, size_t first, float time)
{
    const float tn = time / settings.lengthInSec;
    const Vector4f column = emitter.GetColumn(2);
    Vector3f direction(column.x, column.y, column.z);
    const float length = Magnitude(direction);
    direction = length > 1e-5f ? direction / length : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f position = emitter.GetPosition();
    const size_t count = store.array_size();
    for (size_t i = first; i < count; ++i)
    {
        const uint32_t d1 = random.Get();
        const uint32_t d2 = random.Get();
        const uint32_t d3 = random.Get();
        const uint32_t d4 = random.Get();
        const ColorRGBA32 colour = EvaluateMinMaxGradient(startColor, tn, uint8_t((d1 >> 15) & 0xFF));
        const float lifetime = EvaluateMinMaxCurve(startLifetime, tn, Rand::ToFloat(d3));
        const uint32_t seed = random.Get();
        store.randomSeed[i] = seed;
        const float sign =
            randomizeRotationDirection < ParticleRandom01(seed, kRotationSignSalt) ? 1.0f : -1.0f;

        store.positionX[i] = position.x;
        store.positionY[i] = position.y;
        store.positionZ[i] = position.z;
        store.velocityX[i] = direction.x;
        store.velocityY[i] = direction.y;
        store.velocityZ[i] = direction.z;
        store.animatedVelocityX[i] = store.animatedVelocityY[i] = store.animatedVelocityZ[i] = 0.0f;
        store.agePercent[i] = 0.0f;
        store.invStartLifetime[i] = lifetime > 1e-5f ? 1.0f / lifetime : 100000.0f;

        const float r2 = Rand::ToFloat(d2);
        const float size = EvaluateMinMaxCurve(startSize, tn, r2);
        store.sizeX[i] = size > 0.0f ? size : 0.0f;
        if (store.uses3DSize)
        {
            if (size3D)
            {
                const float y = EvaluateMinMaxCurve(startSizeY, tn, r2);
                const float z = EvaluateMinMaxCurve(startSizeZ, tn, r2);
                store.sizeY[i] = y > 0.0f ? y : 0.0f;
                store.sizeZ[i] = z > 0.0f ? z : 0.0f;
            }
            else
                store.sizeY[i] = store.sizeZ[i] = store.sizeX[i];
        }

        const float r4 = Rand::ToFloat(d4);
        store.rotationZ[i] = sign * EvaluateMinMaxCurve(startRotation, tn, r4);
        if (store.uses3DRotation)
        {
            store.rotationX[i] = rotation3D ? sign * EvaluateMinMaxCurve(startRotationX, tn, r4) : 0.0f;
            store.rotationY[i] = rotation3D ? sign * EvaluateMinMaxCurve(startRotationY, tn, r4) : 0.0f;
        }
        if (store.usesAngularVelocity)
        {
            store.angularVelocityZ[i] = 0.0f;
            if (store.uses3DRotation)
                store.angularVelocityX[i] = store.angularVelocityY[i] = 0.0f;
        }
        if (store.usesEmitterVelocity)
            store.emitterVelocityAtBirthX[i] = store.emitterVelocityAtBirthY[i] =
                store.emitterVelocityAtBirthZ[i] = 0.0f;
        store.color[i] = colour;
        if (store.usesAxisOfRotation)
        {
            store.axisOfRotationX[i] = 0.0f;
            store.axisOfRotationY[i] = 0.0f;
            store.axisOfRotationZ[i] = 1.0f;
        }
        for (int32_t k = 0; k < store.subEmitterAccumulatorCount; ++k)
            store.subEmitterAccumulators[k][i] = 0.0f;
        if (store.usesTriggerBits && i < store.triggerBits.bitCount)
            store.triggerBits.Set(i, false);
    }
}

Vector3f InitialModule::GetGravity(const ParticleSystemSettings& settings, const Matrix4x4f& worldToLocal,
                                   const Vector3f* physicsGravity) const
{
    if (gravityModifier == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f g(0.0f, -9.81f, 0.0f);
    if (physicsGravity != nullptr)
        g = *physicsGravity;
    else if (!g_GravityWarningShown.exchange(true))
        ReportLogEntry(kParticleGravityWithoutPhysicsWarning, __LINE__, kLogModeWarning);
    g = g * gravityModifier;
    if (settings.moveWithTransform)
        g = worldToLocal.MultiplyVector3(g);
    return g;
}

void InitialModule::Update(ParticleStore& store, size_t from, size_t to, const Vector3f& gravity,
                           bool rotationModulesOn, float dt) const
{
    const Vector3f a = gravity * dt;
    if (SqrMagnitude(a) > 9.999999e-9f)
    {
        for (size_t i = from; i < to; ++i)
        {
            store.velocityX[i] += a.x;
            store.velocityY[i] += a.y;
            store.velocityZ[i] += a.z;
        }
    }
    std::fill(store.animatedVelocityX.begin() + from, store.animatedVelocityX.begin() + to, 0.0f);
    std::fill(store.animatedVelocityY.begin() + from, store.animatedVelocityY.begin() + to, 0.0f);
    std::fill(store.animatedVelocityZ.begin() + from, store.animatedVelocityZ.begin() + to, 0.0f);
    if (store.usesAngularVelocity && rotationModulesOn)
    {
        std::fill(store.angularVelocityZ.begin() + from, store.angularVelocityZ.begin() + to, 0.0f);
        if (store.uses3DRotation)
        {
            std::fill(store.angularVelocityX.begin() + from, store.angularVelocityX.begin() + to, 0.0f);
            std::fill(store.angularVelocityY.begin() + from, store.angularVelocityY.begin() + to, 0.0f);
        }
    }
}

void InitialModule::Validate()
{
    ClampScalar(startLifetime, 0.05f, 100000.0f);
    ClampScalar(startSpeed, -100000.0f, 100000.0f);
    ClampScalar(startSize, 0.0f, 100000.0f);
    ClampScalar(startSizeY, 0.0f, 100000.0f);
    ClampScalar(startSizeZ, 0.0f, 100000.0f);
    gravityModifier = gravityModifier >= -100000.0f ? std::min(gravityModifier, 100000.0f) : -100000.0f;
    maxNumParticles = std::max(maxNumParticles, int32_t(0));
    randomizeRotationDirection =
        randomizeRotationDirection >= 0.0f ? std::min(randomizeRotationDirection, 1.0f) : 0.0f;
}

void InitialModule::ResetGravityWarningForTests()
{
    g_GravityWarningShown.store(false);
}
