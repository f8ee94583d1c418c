#pragma once
// The legacy particle pipeline kept beside the particle system: a ParticleEmitter (88, abstract) creates
// particles and keeps their list, EllipsoidParticleEmitter (15) places them on an ellipsoid shell, and a
// ParticleAnimator (12) on the same game object ages, colours, pushes and kills them. Every active emitter
// is updated once a frame from one player-loop hook; the three class generators are shared by all
// emitters, so the update order fixes the random sequence.
#include "engine/core/math/Matrix3x3.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/Component.h"
#include "engine/particles/ParticleRandom.h"

#include <cstdint>

// Player-loop hook slot of the emitter update (after the audio update, before physics).
constexpr int32_t kLegacyParticleUpdateSlot = 33;
// Most particles one emitter holds.
constexpr int32_t kLegacyParticleLimit = 16250;

struct LegacyParticle
{
    Vector3f position{0, 0, 0};
    Vector3f velocity{0, 0, 0};
    float size = 0.0f;
    float rotation = 0.0f;
    float angularVelocity = 0.0f;
    float energy = 0.0f;
    float startEnergy = 0.0f;
    uint32_t color = 0; // RGBA, red in the lowest byte
};

typedef dynamic_array<LegacyParticle, 16> LegacyParticleArray;

struct LegacyParticleEmitterInfo
{
    Vector3f boundsMin{0, 0, 0};
    Vector3f boundsMax{0, 0, 0};
    float maxParticleSize = 0.0f;
    float maxEmitterParticleSize = 0.0f;
    float maxEnergy = 0.0f;
    bool useWorldSpace = true;
    bool hasEmittedThisFrame = false;
    bool emitting = false;

    void ResetBounds();
    void Encapsulate(const Vector3f& p);
};

// The serialized settings of every emitter.
struct LegacyEmitterSettings
{
    bool enabled = true;
    bool emit = true;
    float minSize = 0.1f;
    float maxSize = 0.1f;
    float minEnergy = 3.0f;
    float maxEnergy = 3.0f;
    float minEmission = 50.0f;
    float maxEmission = 50.0f;
    Vector3f worldVelocity{0, 0, 0};
    Vector3f localVelocity{0, 0, 0};
    Vector3f rndVelocity{0, 0, 0};
    float emitterVelocityScale = 0.05f;
    Vector3f tangentVelocity{0, 0, 0};
    float angularVelocity = 0.0f;
    float rndAngularVelocity = 0.0f;
    bool rndRotation = false;
    bool useWorldSpace = true;
    bool oneShot = false;
};

// How many particles one emission step adds, from the settings, the particles held and the carried
// fraction (updated); `count` is the drawn per-second (or per-burst) count.
struct LegacyEmissionStep
{
    int32_t capacity = 0;
    int32_t emit = 0;
};
LegacyEmissionStep ComputeLegacyEmission(const LegacyEmitterSettings& s, int32_t held, float count, float dt,
                                         float& remainder);

class ParticleAnimator;

class ParticleEmitter : public Torvo::Component
{
    TORVO_DECLARE_CLASS(ParticleEmitter, Torvo::Component, 88)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    ParticleEmitter(MemoryLabel label, CreationRegistration mode);
    ~ParticleEmitter() override;

    void AfterLoad(int32_t awakeMode) override;
    void Deactivate(int32_t deactivationMode) override;

    void SetEmit(bool emit);
    void ClearParticles();
    void InitPositions();
    // Start energy from one draw of the generator, and energy = start energy + dt + 0.001.
    void InitParticleEnergy(Rand& random, LegacyParticle& particle, float dt) const;

    void UpdateEmitter(float dt);
    void Emit(float dt);
    void EmitCount(int32_t count, float invDt);

    LegacyEmitterSettings& GetSettings() { return m_Settings; }
    const LegacyEmitterSettings& GetSettings() const { return m_Settings; }
    LegacyParticleArray& GetParticles() { return m_Particles; }
    const LegacyParticleArray& GetParticles() const { return m_Particles; }
    const LegacyParticleEmitterInfo& GetInfo() const { return m_Info; }
    float GetEmissionRemainder() const { return m_EmissionRemainder; }
    bool IsListed() const { return m_ListIndex >= 0; }
    // The update list was released under the emitter (class clean-up at shut-down).
    void ForgetListSlot() { m_ListIndex = -1; }

    // Updates every listed emitter, oldest first, with the frame's delta time; nothing below 0.0001 s.
    static void UpdateAllParticleEmitters();
    // The listed emitters, oldest first.
    static const dynamic_array<ParticleEmitter*>& GetActiveEmitters();
    // The emission-count generator (seeded 5).
    static Rand& GetEmissionRandom();

protected:
    // Fills list[first..] with new particles inheriting `velocity`, placed by the emitter rotation.
    virtual void InitializeNewParticles(LegacyParticleArray& list, int32_t first, const Vector3f& velocity,
                                        const Matrix3x3f& rotation) = 0;

    Vector3f m_EmitterPos{0, 0, 0};
    Vector3f m_PreviousEmitterPos{0, 0, 0};
    LegacyParticleArray m_Particles;
    LegacyParticleEmitterInfo m_Info;
    LegacyEmitterSettings m_Settings;

private:
    void UpdateListMembership();
    void JoinList();
    void LeaveList();

    bool m_FirstEmit = true;
    float m_EmissionRemainder = 0.0f;
    int32_t m_ListIndex = -1;
};

class EllipsoidParticleEmitter : public ParticleEmitter
{
    TORVO_DECLARE_CLASS(EllipsoidParticleEmitter, ParticleEmitter, 15)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    EllipsoidParticleEmitter(MemoryLabel label, CreationRegistration mode);

    Vector3f ellipsoid{1, 1, 1};
    float minEmitterRange = 0.0f;

    // The placement generator (seeded 3).
    static Rand& GetPlacementRandom();

    // Places list[first..] as InitializeNewParticles does, with the frame's delta time given.
    void PlaceNewParticles(LegacyParticleArray& list, int32_t first, const Vector3f& velocity,
                           const Matrix3x3f& rotation, float dt);

protected:
    void InitializeNewParticles(LegacyParticleArray& list, int32_t first, const Vector3f& velocity,
                                const Matrix3x3f& rotation) override;
};

// The animator's serialized settings; the colour keys run from birth [0] to death [4].
struct LegacyAnimatorSettings
{
    bool doesAnimateColor = true;
    uint32_t colorAnimation[5] = {0x0AFFFFFFu, 0xB4FFFFFFu, 0xFFFFFFFFu, 0xB4FFFFFFu, 0x0AFFFFFFu};
    Vector3f worldRotationAxis{0, 0, 0};
    Vector3f localRotationAxis{0, 0, 0};
    float sizeGrow = 0.0f;
    Vector3f rndForce{0, 0, 0};
    Vector3f force{0, 0, 0};
    float damping = 1.0f;
    bool stopSimulation = false;
};

// The colour between keys a and b at weight w of 255, lane by lane in 32-bit arithmetic (the red-blue lanes
// and the green-alpha lanes each in one multiply).
uint32_t LerpLegacyColor(uint32_t a, uint32_t b, uint32_t w);

// Ages, colours, pushes and moves the particles (the dead removed by moving the last into their slot);
// the bounds of `info` follow the survivors. `axis` is the rotation axis in the particles' space.
void AnimateLegacyParticles(LegacyParticleArray& particles, LegacyParticleEmitterInfo& info,
                            const LegacyAnimatorSettings& s, const Vector3f& axis, float dt, Rand& forceRandom);

class ParticleAnimator : public Torvo::Component
{
    TORVO_DECLARE_CLASS(ParticleAnimator, Torvo::Component, 12)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    ParticleAnimator(MemoryLabel label, CreationRegistration mode);

    bool ShouldAutodestruct(const LegacyParticleEmitterInfo& info) const;
    void UpdateAnimator(LegacyParticleArray& particles, LegacyParticleEmitterInfo& info, float dt);

    LegacyAnimatorSettings& GetSettings() { return m_Settings; }
    // 0 off, 1 on, 2 armed (particles have existed).
    int32_t GetAutodestructState() const { return m_Autodestruct; }
    void SetAutodestruct(bool on) { m_Autodestruct = on ? (m_Autodestruct != 0 ? m_Autodestruct : 1) : 0; }

    // The force generator (seeded 2).
    static Rand& GetForceRandom();

private:
    LegacyAnimatorSettings m_Settings;
    int32_t m_Autodestruct = 0;
};

// Registers classes 88, 15 and 12 with their generator re-seeding after scene loads.
void RegisterLegacyParticleClasses();
// Installs the emitter update in its player-loop slot and after a loaded scene is awoken (and removes it).
void InstallLegacyParticleUpdate();
void RemoveLegacyParticleUpdate();
