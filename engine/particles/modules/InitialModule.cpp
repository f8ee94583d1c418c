/*
 * Gives new particles their starting state and opens each simulation step with gravity and cleared
 * per-step velocities. Start fills slots that already exist in the store, while StartProcedural
 * appends a slot for each particle still alive at the end of the step. Both take their random
 * words from DrawStart and hand them to FillParticle, which draws one more from the same
 * generator. The order and number of draws therefore decide how every later particle looks, and
 * ResetSeed restarts that sequence.
 */
#include "engine/particles/modules/InitialModule.h"

#include "engine/core/utilities/Logging.h"
#include "engine/particles/ParticleLanes.h"
#include "engine/particles/ParticleStore.h"
#include "engine/particles/ParticleSystem.h"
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

// Each new scalar is followed by a Rebuild, so that whatever the curve derives from it stays in
// step.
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
    // The sizes keep their default scalar and need only the rebuild.
    for (MinMaxCurve* curve : {&startSize, &startSizeY, &startSizeZ})
        curve->Rebuild();
    for (MinMaxCurve* curve : {&startRotationX, &startRotationY, &startRotation})
        SetScalar(*curve, 0.0f);
}

void InitialModule::ResetSeed(const ParticleSystemSettings& settings)
{
    random.SetSeed(settings.randomSeed);
}

// Writes slot i, which must already exist, except for its age and inverse lifetime; those are left
// to the caller, since the two start paths compute them differently. Optional arrays are touched
// only when the store's matching flag is on. The direction is stored as the velocity with its
// length unchanged.
void InitialModule::FillParticle(ParticleStore& store, size_t i, const StartDraws& draws, float tn,
                                 const Vector3f& position, const Vector3f& direction,
                                 const float emitterVelocity[3])
{
    // Bits 15 to 22 of the first draw give a random byte: 0x18000 shifted right by 15 is 3.
    const ColorRGBA32 colour = EvaluateMinMaxGradient(startColor, tn, uint8_t((draws.d1 >> 15) & 0xFF));
    const uint32_t seed = random.Get();
    store.randomSeed[i] = seed;
    // The sign comes from the particle's seed and costs no extra draw. A setting of 0.25 turns
    // about a quarter of the particles the other way.
    const float sign = randomizeRotationDirection < ParticleRandom01(seed, kRotationSignSalt) ? 1.0f : -1.0f;

    store.positionX[i] = position.x;
    store.positionY[i] = position.y;
    store.positionZ[i] = position.z;
    store.velocityX[i] = direction.x;
    store.velocityY[i] = direction.y;
    store.velocityZ[i] = direction.z;
    store.animatedVelocityX[i] = store.animatedVelocityY[i] = store.animatedVelocityZ[i] = 0.0f;

    const float r2 = Rand::ToFloat(draws.d2);
    const float size = EvaluateMinMaxCurve(startSize, tn, r2);
    // Written as a test for greater than zero so that NaN becomes 0 along with negative sizes.
    store.sizeX[i] = size > 0.0f ? size : 0.0f;
    if (store.uses3DSize)
    {
        if (size3D)
        {
            // All axes share r2, so a particle drawn large in x is equally far along its y and z
            // ranges.
            const float y = EvaluateMinMaxCurve(startSizeY, tn, r2);
            const float z = EvaluateMinMaxCurve(startSizeZ, tn, r2);
            store.sizeY[i] = y > 0.0f ? y : 0.0f;
            store.sizeZ[i] = z > 0.0f ? z : 0.0f;
        }
        else
            store.sizeY[i] = store.sizeZ[i] = store.sizeX[i];
    }

    const float r4 = Rand::ToFloat(draws.d4);
    // One sign and one random value serve all three axes, so the whole rotation is mirrored
    // together.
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
    {
        store.emitterVelocityAtBirthX[i] = emitterVelocity[0];
        store.emitterVelocityAtBirthY[i] = emitterVelocity[1];
        store.emitterVelocityAtBirthZ[i] = emitterVelocity[2];
    }
    store.color[i] = colour;
    if (store.usesAxisOfRotation)
    {
        store.axisOfRotationX[i] = 0.0f;
        store.axisOfRotationY[i] = 0.0f;
        store.axisOfRotationZ[i] = 1.0f;
    }
    for (int32_t k = 0; k < store.subEmitterAccumulatorCount; ++k)
        store.subEmitterAccumulators[k][i] = 0.0f;
    // The bit set can be shorter than the particle arrays, hence the check on its own length.
    if (store.usesTriggerBits && i < store.triggerBits.bitCount)
        store.triggerBits.Set(i, false);
}

// Draws the four words in separate statements, which fixes their order. They feed colour, size,
// lifetime and rotation in turn, and all are drawn even when a curve is constant, so changing one
// curve's mode does not shift the others' values.
InitialModule::StartDraws InitialModule::DrawStart()
{
    StartDraws draws;
    draws.d1 = random.Get();
    draws.d2 = random.Get();
    draws.d3 = random.Get();
    draws.d4 = random.Get();
    return draws;
}

// Initializes the slots from first to the end of the store at age 0, with no emitter velocity at
// birth. The caller must have resized the store beforehand; if first is already the end, nothing
// is drawn.
void InitialModule::Start(const ParticleSystemSettings& settings, ParticleStore& store,
                          const Matrix4x4f& emitter, size_t first, float time)
{
    const float tn = time / settings.lengthInSec;
    const Vector4f column = emitter.GetColumn(2);
    Vector3f direction(column.x, column.y, column.z);
    const float length = Magnitude(direction);
    direction = length > 1e-5f ? direction / length : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f position = emitter.GetPosition();
    const float still[3] = {0.0f, 0.0f, 0.0f};
    const size_t count = store.array_size();
    for (size_t i = first; i < count; ++i)
    {
        const StartDraws draws = DrawStart();
        const float lifetime = EvaluateMinMaxCurve(startLifetime, tn, Rand::ToFloat(draws.d3));
        FillParticle(store, i, draws, tn, position, direction, still);
        store.agePercent[i] = 0.0f;
        // The inverse is stored so that ageing can multiply: a lifetime of 5 gives 0.2. Lifetimes
        // too short to divide by count as 0.00001.
        store.invStartLifetime[i] = lifetime > 1e-5f ? 1.0f / lifetime : 100000.0f;
    }
}

void InitialModule::StartProcedural(const ParticleSystemSettings& settings, const ParticleSystemRunState& runState,
                                    ParticleStore& store, const ProceduralEmissionRecord& record)
{
    // In local simulation the emitter is the origin facing +z, since the transform is applied to
    // the particles later.
    const Matrix4x4f emitter =
        settings.moveWithTransform ? Matrix4x4f(Matrix4x4f::kIdentity) : runState.localToWorld;
    const float tn = record.time / settings.lengthInSec;
    const Vector4f column = emitter.GetColumn(2);
    const Vector3f direction(column.x, column.y, column.z); // as it is, not normalized
    const Vector3f position = emitter.GetPosition();
    for (int32_t k = 0; k < record.count; ++k)
    {
        const StartDraws draws = DrawStart();
        const float drawn = EvaluateMinMaxCurve(startLifetime, tn, Rand::ToFloat(draws.d3));
        const float lifetime = drawn > 0.0f ? drawn : 0.0f;
        // Rate particles are staggered through the step while bursts share one moment. With a
        // remainder of 0.5 and an interval of 0.1, the first three get 0.05, 0.15 and 0.25.
        const float spread = k < record.spreadCount ? (float(k) + record.remainder) * record.interval : 0.0f;
        // A lifetime of 5, an age of 1 and a spread of 0.25 leave 3.75, stored below as 25
        // percent. A zero lifetime cannot pass the next test, which keeps both divisions valid. A
        // dropped particle uses four words of the generator, a kept one five.
        const float remaining = lifetime - record.age - spread;
        if (!(remaining > 0.0f))
            continue; // outlived: the draws are spent all the same
        const size_t i = store.array_size();
        store.Resize(i + 1);
        FillParticle(store, i, draws, tn, position, direction, runState.emitterVelocity);
        store.agePercent[i] = (1.0f - remaining / lifetime) * 100.0f;
        store.invStartLifetime[i] = 1.0f / lifetime;
    }
}

Vector3f InitialModule::GetGravity(const ParticleSystemSettings& settings, const Matrix4x4f& worldToLocal,
                                   const Vector3f* physicsGravity) const
{
    // Returning early also keeps a system without gravity from triggering the warning.
    if (gravityModifier == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f g(0.0f, -9.81f, 0.0f);
    // A null pointer selects the default above. The exchange returns the old flag, so of several
    // threads arriving together only one logs.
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
    // Skips the pass when the velocity change is below about 0.0001, as with zero gravity.
    if (SqrMagnitude(a) > 9.999999e-9f)
    {
        AddToEach(store.velocityX.data(), from, to, a.x);
        AddToEach(store.velocityY.data(), from, to, a.y);
        AddToEach(store.velocityZ.data(), from, to, a.z);
    }
    // Animated velocity restarts from zero at each step, so anything added to it before this call
    // is lost.
    std::fill(store.animatedVelocityX.begin() + from, store.animatedVelocityX.begin() + to, 0.0f);
    std::fill(store.animatedVelocityY.begin() + from, store.animatedVelocityY.begin() + to, 0.0f);
    std::fill(store.animatedVelocityZ.begin() + from, store.animatedVelocityZ.begin() + to, 0.0f);
    // With the rotation modules off, the stored angular velocity is left as it is.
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

// Forces the settings into range, touching only the curves' scalars and not their keys. The
// comparisons are arranged so that NaN falls to the lower bound, and a negative particle cap
// becomes 0.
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
