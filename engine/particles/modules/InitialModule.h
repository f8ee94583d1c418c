#pragma once
// InitialModule: the start state of every particle a system emits (lifetime, size, rotation, colour,
// seed, birth position and direction), the per-system particle cap, the gravity on all particles, and
// the per-step reset of the velocity contributions other modules write. Always enabled.
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/particles/MinMaxCurve.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/modules/ParticleSystemModule.h"

#include <cstddef>
#include <cstdint>

class ParticleStore;
struct ParticleSystemRunState;
struct ParticleSystemSettings;

// One step's emission kept by a closed-form simulation window instead of spawning: the loop time at the end
// of the step, the seconds since then, the emission remainder, the seconds between rate particles, the
// particle count and how many of them are rate particles spread over the step.
struct ProceduralEmissionRecord
{
    float time = 0.0f;
    float age = 0.0f;
    float remainder = 0.0f;
    float interval = 0.0f;
    int32_t count = 0;
    int64_t spreadCount = 0;
};
static_assert(sizeof(ProceduralEmissionRecord) == 32);

// The salts of the initial module's per-particle values.
constexpr uint32_t kRotationSignSalt = uint32_t(-13913692);
constexpr uint32_t kStartSpeedSalt = 0x96AA4DE3u;

// The warning of a gravity modifier without the 3D physics module.
extern const char kParticleGravityWithoutPhysicsWarning[];

class InitialModule : public ParticleSystemModule
{
public:
    InitialModule();

    void ResetSeed(const ParticleSystemSettings& settings);
    // Fills the start values of the particles [first, count) the spawn step has just appended; time is
    // the system time (seconds) of their emission. The start speed is applied by the spawn step.
    void Start(const ParticleSystemSettings& settings, ParticleStore& store, const Matrix4x4f& emitter,
               size_t first, float time);
    // Appends the particles of one recorded emission that are still alive at the end of a closed-form
    // window, at their current age (the outlived ones spend their draws all the same). Placed at the
    // emitter (identity in local simulation) and moving along its z axis; the caller applies shape,
    // start speed and motion.
    void StartProcedural(const ParticleSystemSettings& settings, const ParticleSystemRunState& runState,
                         ParticleStore& store, const ProceduralEmissionRecord& record);
    // The gravity acceleration in simulation space. physicsGravity is the 3D physics module's gravity,
    // null when that module is absent (then (0, −9.81, 0), with a warning once per process). The caller
    // takes it once per frame on the main thread, before the jobs start.
    Vector3f GetGravity(const ParticleSystemSettings& settings, const Matrix4x4f& worldToLocal,
                        const Vector3f* physicsGravity) const;
    // The first operation of every step over [from, to): gravity × dt into velocity, animated velocity
    // and (with a rotation module on) angular velocity reset to 0.
    void Update(ParticleStore& store, size_t from, size_t to, const Vector3f& gravity, bool rotationModulesOn,
                float dt) const;
    void Validate();

    // Whether the once-per-process warning was shown (tests reset it).
    static void ResetGravityWarningForTests();

    static const char* GetTypeString() { return "InitialModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startSizeY;
    MinMaxCurve startSizeZ;
    MinMaxCurve startRotationX;
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation;
    float randomizeRotationDirection = 0.0f;
    float gravityModifier = 0.0f;
    // Only read from old data; the system turns a positive value into the inherit-velocity module.
    float inheritVelocity = 0.0f;
    int32_t maxNumParticles = 1000;
    bool size3D = false;
    bool rotation3D = false;
    Rand random;

private:
    struct StartDraws
    {
        uint32_t d1, d2, d3, d4;
    };
    // The four draws of a new particle: colour, size, lifetime, rotation.
    StartDraws DrawStart();
    // Draws the seed of particle i and fills its start values but its age and lifetime.
    void FillParticle(ParticleStore& store, size_t i, const StartDraws& draws, float tn, const Vector3f& position,
                      const Vector3f& direction, const float emitterVelocity[3]);
};

template <class TransferFunction> void InitialModule::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.SetVersion(2);
        enabled = true;
        TransferModuleBase(transfer);
        transfer.Transfer(startLifetime, "startLifetime");
        transfer.Transfer(startSpeed, "startSpeed");
        transfer.Transfer(startColor, "startColor");
        transfer.Transfer(startSize, "startSize");
        transfer.Transfer(startSizeY, "startSizeY");
        transfer.Transfer(startSizeZ, "startSizeZ");
        transfer.Transfer(startRotationX, "startRotationX");
        transfer.Transfer(startRotationY, "startRotationY");
        transfer.Transfer(startRotation, "startRotation");
        transfer.Transfer(randomizeRotationDirection, "randomizeRotationDirection");
        transfer.Transfer(gravityModifier, "gravityModifier");
        transfer.Transfer(maxNumParticles, "maxNumParticles");
        transfer.Transfer(size3D, "size3D");
        transfer.Transfer(rotation3D, "rotation3D");
        transfer.Align();
        if (TransferFunction::IsSafeBinaryReader() && transfer.IsVersionAtMost(1))
            transfer.Transfer(inheritVelocity, "inheritVelocity");
    }
}
