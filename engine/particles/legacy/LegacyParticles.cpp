/*
 * Simulates the legacy particles. An emitter sits in one shared list while its game object is
 * active, and UpdateAllParticleEmitters walks that list: an enabled emitter refreshes m_Info, adds
 * new particles, lets the ParticleAnimator on the same object age, move and remove them, then
 * queues the renderer. The particle array and m_Info are the state that emitter, animator and
 * renderer share, so that order matters. Random numbers come from three streams with fixed seeds,
 * reseeded by load clean-up callbacks that class registration sets up. InstallLegacyParticleUpdate
 * connects the walk to the player loop.
 */
#include "engine/particles/legacy/LegacyParticles.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/math/Quaternion.h"
#include "engine/core/memory/MemoryLabels.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleSystemManager.h"
#include "engine/particles/ParticleVectorField.h"
#include "engine/particles/legacy/LegacyParticleRenderer.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/scripting/BehaviourModules.h"

TORVO_IMPLEMENT_ABSTRACT_CLASS(ParticleEmitter, "ParticleEmitter")
TORVO_IMPLEMENT_CLASS(EllipsoidParticleEmitter, "EllipsoidParticleEmitter")
TORVO_IMPLEMENT_CLASS(ParticleAnimator, "ParticleAnimator")

namespace
{
constexpr float kTwoPi = 6.28318530718f;

// A colour key in its stored form "ColorRGBA": one packed word.
struct StoredColor
{
    uint32_t& rgba;
    static const char* GetTypeString() { return "ColorRGBA"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(rgba, "rgba", kMetaFlagHidden);
    }
};

template <class TransferFunction>
void TransferVector(TransferFunction& transfer, Vector3f& v, const char* name, TransferMetaFlags flags = 0)
{
    ParticleVectorField stored{v};
    transfer.Transfer(stored, name, flags);
}

// The emitters in the order they joined; the update visits them oldest first.
dynamic_array<ParticleEmitter*>& ActiveEmitters()
{
    static dynamic_array<ParticleEmitter*> s_Emitters(kMemParticles);
    return s_Emitters;
}

// Emission counts, placement and forces draw from separate streams, so extra draws in one do not
// shift the others. The reseed functions below repeat these seeds and must change with them.
Rand g_EmissionRandom(5);
Rand g_PlacementRandom(3);
Rand g_ForceRandom(2);

void ReseedEmissionRandom()
{
    g_EmissionRandom.SetSeed(5);
}
void ReseedPlacementRandom()
{
    g_PlacementRandom.SetSeed(3);
}
void ReseedForceRandom()
{
    g_ForceRandom.SetSeed(2);
}

void UpdateAfterSceneAwake(Scene*, AwakeFromLoadQueue&, int32_t)
{
    ParticleEmitter::UpdateAllParticleEmitters();
}

float FrameDeltaTime()
{
    return ParticleSystemManager::GetFrameTime().deltaTime;
}

Matrix3x3f RotationMatrix(const Quaternionf& q)
{
    Matrix4x4f m;
    QuaternionToMatrix(q, m);
    return Matrix3x3f(m);
}
} // namespace

void LegacyParticleEmitterInfo::ResetBounds()
{
    // Inverted infinities make the first encapsulated point both corners. Until then the box is
    // not usable: its minimum lies above its maximum.
    const float inf = std::numeric_limits<float>::infinity();
    boundsMin = Vector3f(inf, inf, inf);
    boundsMax = Vector3f(-inf, -inf, -inf);
}

void LegacyParticleEmitterInfo::Encapsulate(const Vector3f& p)
{
    boundsMin = Vector3f(std::min(boundsMin.x, p.x), std::min(boundsMin.y, p.y), std::min(boundsMin.z, p.z));
    boundsMax = Vector3f(std::max(boundsMax.x, p.x), std::max(boundsMax.y, p.y), std::max(boundsMax.z, p.z));
}

namespace
{
// A non-negative float truncated to a count of at most `limit`; NaN and negatives give 0 (a plain
// conversion of those, or of values past the int range, is undefined).
int32_t TruncateToCount(float value, int32_t limit)
{
    if (!(value >= 0.0f))
        return 0;
    return value >= float(limit) ? limit : int32_t(value);
}
} // namespace

LegacyEmissionStep ComputeLegacyEmission(const LegacyEmitterSettings& s, int32_t held, float count, float dt,
                                         float& remainder)
{
    LegacyEmissionStep step;
    if (s.oneShot)
        step.capacity = s.maxEmission > float(kLegacyParticleLimit)
                            ? kLegacyParticleLimit
                            : TruncateToCount(s.maxEmission + 0.5f, kLegacyParticleLimit);
    else
    {
        // Rate × longest life is about the most that can be alive at once: 10 a second for 2.05
        // seconds is 20.5, which gives 21. A whole 20 gives 21 too, because the sum rounds to 21
        // in float.
        const float product = s.maxEmission * s.maxEnergy;
        step.capacity = product > float(kLegacyParticleLimit)
                            ? kLegacyParticleLimit + 1
                            : TruncateToCount(product + 0.99999994f, kLegacyParticleLimit);
    }
    // Negated so that NaN enters the branch and becomes 0; a count above the capacity becomes the
    // capacity.
    if (!(count <= float(step.capacity)))
        count = count > 0.0f ? float(step.capacity) : 0.0f;
    // A burst needs an empty array, so a one-shot emitter that stays on fires again after its last
    // particle dies.
    if (s.oneShot)
        step.emit = held == 0 ? TruncateToCount(count + 0.5f, step.capacity) : 0;
    else
    {
        // The fraction is carried between updates so that slow rates still emit: 10 a second over
        // 0.016 s with 0.9 carried makes 1.06, so one particle now and 0.06 for next time.
        float c = count * dt + remainder;
        if (!(c >= 0.0f && c < 1e9f))
            c = 0.0f; // a nonsense delta time or carried fraction starts afresh
        step.emit = TruncateToCount(c, step.capacity);
        remainder = c - std::trunc(c);
    }
    // `held` can exceed the capacity after the settings shrink, which would make the room
    // negative. Particles that find no room are dropped, as the remainder keeps just the fraction.
    step.emit = std::max(0, std::min(step.emit, step.capacity - held));
    return step;
}

// ParticleEmitter ---------------------------------------------------------------------------------------------

ParticleEmitter::ParticleEmitter(MemoryLabel label, CreationRegistration mode)
    : Super(label, mode), m_Particles(kMemParticles)
{
    m_Info.ResetBounds();
}

ParticleEmitter::~ParticleEmitter()
{
    LeaveList();
}

template <class TransferFunction> void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    LegacyEmitterSettings& s = m_Settings;
    transfer.Transfer(s.enabled, "m_Enabled", kMetaFlagHidden);
    transfer.Transfer(s.emit, "m_Emit", kMetaFlagSetting);
    transfer.Align();
    transfer.Transfer(s.minSize, "minSize", kMetaFlagSetting);
    transfer.Transfer(s.maxSize, "maxSize", kMetaFlagSetting);
    transfer.Transfer(s.minEnergy, "minEnergy", kMetaFlagSetting);
    transfer.Transfer(s.maxEnergy, "maxEnergy", kMetaFlagSetting);
    transfer.Transfer(s.minEmission, "minEmission", kMetaFlagSetting);
    transfer.Transfer(s.maxEmission, "maxEmission", kMetaFlagSetting);
    TransferVector(transfer, s.worldVelocity, "worldVelocity", kMetaFlagSetting);
    TransferVector(transfer, s.localVelocity, "localVelocity", kMetaFlagSetting);
    TransferVector(transfer, s.rndVelocity, "rndVelocity", kMetaFlagSetting);
    transfer.Transfer(s.emitterVelocityScale, "emitterVelocityScale");
    TransferVector(transfer, s.tangentVelocity, "tangentVelocity");
    transfer.Transfer(s.angularVelocity, "angularVelocity", kMetaFlagSetting);
    transfer.Transfer(s.rndAngularVelocity, "rndAngularVelocity", kMetaFlagSetting);
    transfer.Transfer(s.rndRotation, "rndRotation", kMetaFlagSetting);
    transfer.Transfer(s.useWorldSpace, "Simulate in Worldspace?");
    transfer.Transfer(s.oneShot, "m_OneShot");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(ParticleEmitter)

void ParticleEmitter::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActiveInHierarchy())
        InitPositions();
    if (m_Settings.oneShot)
        ClearParticles();
    UpdateListMembership();
}

void ParticleEmitter::Deactivate(int32_t deactivationMode)
{
    Super::Deactivate(deactivationMode);
    // The particles are kept. Clearing the flag stops ShouldAutodestruct from counting emission
    // from before the pause once the object is active again.
    m_Info.hasEmittedThisFrame = false;
    LeaveList();
}

void ParticleEmitter::SetEmit(bool emit)
{
    if (m_Settings.emit == emit)
        return;
    m_Settings.emit = emit;
    UpdateListMembership();
    // The tracked position stood still while emission was off. Without this the first new
    // world-space particles could be strewn from the old position to the present one.
    if (emit)
        InitPositions();
}

void ParticleEmitter::ClearParticles()
{
    m_Particles.clear();
    UpdateListMembership();
}

void ParticleEmitter::InitPositions()
{
    Transform* transform = nullptr;
    if (GameObject* go = GetGameObjectPtr())
        transform = go->GetTransform();
    if (m_Settings.useWorldSpace && transform != nullptr)
        m_EmitterPos = m_PreviousEmitterPos = transform->GetPosition();
    else
        m_EmitterPos = m_PreviousEmitterPos = Vector3f(0, 0, 0);
}

void ParticleEmitter::InitParticleEnergy(Rand& random, LegacyParticle& particle, float dt) const
{
    const float r = random.GetFloat();
    const float start = m_Settings.minEnergy * r + m_Settings.maxEnergy * (1.0f - r);
    particle.startEnergy = std::clamp(start, 0.0f, 1e20f);
    // The animator takes dt off in the same update, before it tests for death. The extra dt and
    // 0.001 let even a particle with start energy 0 live through that: start 2 and dt 0.02 give
    // 2.021, then 2.001.
    particle.energy = particle.startEnergy + dt + 0.001f;
}

// Membership follows the active state alone, not `emit` or `enabled`, so particles go on ageing
// after emission is switched off.
void ParticleEmitter::UpdateListMembership()
{
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActiveInHierarchy())
        JoinList();
    else
        LeaveList();
}

// m_ListIndex is the slot in the list and also the flag for being in it; a negative value means
// not listed.
void ParticleEmitter::JoinList()
{
    if (m_ListIndex >= 0)
        return;
    dynamic_array<ParticleEmitter*>& list = ActiveEmitters();
    m_ListIndex = int32_t(list.size());
    list.push_back(this);
}

void ParticleEmitter::LeaveList()
{
    if (m_ListIndex < 0)
        return;
    dynamic_array<ParticleEmitter*>& list = ActiveEmitters();
    // Erasing keeps the joining order, so the later emitters move down one slot and need their
    // index rewritten: removing slot 1 of 4 turns slots 2 and 3 into 1 and 2.
    list.erase(list.begin() + m_ListIndex);
    for (size_t i = size_t(m_ListIndex); i < list.size(); ++i)
        list[i]->m_ListIndex = int32_t(i);
    m_ListIndex = -1;
}

const dynamic_array<ParticleEmitter*>& ParticleEmitter::GetActiveEmitters()
{
    return ActiveEmitters();
}

Rand& ParticleEmitter::GetEmissionRandom()
{
    return g_EmissionRandom;
}

void ParticleEmitter::UpdateAllParticleEmitters()
{
    const float dt = FrameDeltaTime();
    // Paused or nearly paused frames change nothing, which also keeps 1 / dt to about 10000 at
    // most on this path.
    if (dt < 0.0001f)
        return;
    dynamic_array<ParticleEmitter*>& list = ActiveEmitters();
    // The size is read again on each pass because an update may change the list; an emitter that
    // joins during the walk goes to the end and is reached by the same walk.
    for (size_t i = 0; i < list.size();)
    {
        ParticleEmitter* emitter = list[i];
        emitter->UpdateEmitter(dt);
        // An emitter that left the list during its update leaves its successor at index i.
        if (i < list.size() && list[i] == emitter)
            ++i;
    }
}

void ParticleEmitter::UpdateEmitter(float dt)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy() || !m_Settings.enabled)
        return;
    m_Info.maxParticleSize = m_Settings.maxSize;
    m_Info.maxEmitterParticleSize = m_Settings.maxSize;
    m_Info.maxEnergy = std::clamp(m_Settings.maxEnergy, 0.0f, 1e20f);
    m_Info.useWorldSpace = m_Settings.useWorldSpace;
    // Despite its name the flag is not cleared each frame: it stays set until Deactivate.
    if (m_Settings.emit)
        m_Info.hasEmittedThisFrame = true;
    m_Info.emitting = m_Settings.emit;

    ParticleAnimator* animator = go->QueryComponent<ParticleAnimator>();
    // A one-shot emitter whose particles are gone must not start another burst when its object is
    // due to be destroyed; with the array left empty, UpdateAnimator below requests the
    // destruction.
    if (m_Settings.emit &&
        !(m_Settings.oneShot && m_Particles.empty() && animator != nullptr && animator->ShouldAutodestruct(m_Info)))
        Emit(dt);
    if (animator != nullptr)
        animator->UpdateAnimator(m_Particles, m_Info, dt);
    if (ParticleRenderer* renderer = go->QueryComponent<ParticleRenderer>())
        renderer->MarkBoundsDirty();
}

void ParticleEmitter::Emit(float dt)
{
    const float r = g_EmissionRandom.GetFloat();
    const float count = m_Settings.minEmission * r + m_Settings.maxEmission * (1.0f - r);
    const LegacyEmissionStep step =
        ComputeLegacyEmission(m_Settings, int32_t(m_Particles.size()), count, dt, m_EmissionRemainder);
    m_Particles.reserve(size_t(step.capacity));

    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransform() : nullptr;
    if (m_Settings.useWorldSpace && transform != nullptr)
    {
        m_PreviousEmitterPos = m_EmitterPos;
        m_EmitterPos = transform->GetPosition();
    }
    else
        m_PreviousEmitterPos = m_EmitterPos = Vector3f(0, 0, 0);

    if (step.emit >= 1)
        EmitCount(step.emit, dt > 0.00001f ? 1.0f / dt : 1.0f);
}

void ParticleEmitter::EmitCount(int32_t count, float invDt)
{
    if (count <= 0)
        return;
    // The first emission drops the path from the emitter's initial position to where it stands
    // now, which would otherwise add to the particles' speed.
    if (m_FirstEmit)
    {
        InitPositions();
        m_FirstEmit = false;
    }
    const int32_t old = int32_t(m_Particles.size());
    const int32_t total = std::min(old + count, kLegacyParticleLimit);
    if (total <= old)
        return;
    m_Particles.resize_initialized(size_t(total), LegacyParticle());

    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransform() : nullptr;
    Vector3f velocity;
    Matrix3x3f rotation{Matrix4x4f(Matrix4x4f::kIdentity)};
    if (m_Settings.useWorldSpace)
    {
        if (transform != nullptr)
        {
            m_EmitterPos = transform->GetPosition();
            rotation = RotationMatrix(transform->GetRotation());
        }
        // The displacement over dt is the emitter's own velocity: 0.2 units in 0.02 s is 10 a
        // second, of which a scale of 0.05 passes on 0.5.
        velocity = rotation.MultiplyVector3(m_Settings.localVelocity) + m_Settings.worldVelocity +
                   (m_EmitterPos - m_PreviousEmitterPos) * invDt * m_Settings.emitterVelocityScale;
    }
    else
    {
        // Local particles move with the emitter, so its motion is not added and `rotation` stays
        // the identity; the world velocity is turned into local space instead.
        const Vector3f world = transform != nullptr ? transform->InverseTransformDirection(m_Settings.worldVelocity)
                                                    : m_Settings.worldVelocity;
        velocity = m_Settings.localVelocity + world;
    }
    InitializeNewParticles(m_Particles, old, velocity, rotation);
}

// EllipsoidParticleEmitter -----------------------------------------------------------------------------------

EllipsoidParticleEmitter::EllipsoidParticleEmitter(MemoryLabel label, CreationRegistration mode)
    : Super(label, mode)
{
}

template <class TransferFunction> void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    TransferVector(transfer, ellipsoid, "m_Ellipsoid", kMetaFlagSetting | kMetaFlagCompoundValue);
    transfer.Transfer(minEmitterRange, "m_MinEmitterRange");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(EllipsoidParticleEmitter)

Rand& EllipsoidParticleEmitter::GetPlacementRandom()
{
    return g_PlacementRandom;
}

void EllipsoidParticleEmitter::InitializeNewParticles(LegacyParticleArray& list, int32_t first,
                                                      const Vector3f& velocity, const Matrix3x3f& rotation)
{
    PlaceNewParticles(list, first, velocity, rotation, FrameDeltaTime());
}

namespace
{
// A direction scaled by `amount`, zero when the direction is (nearly) zero.
Vector3f AlongIfLong(const Vector3f& direction, float length, float amount)
{
    return length > 0.00001f ? direction * (amount / length) : Vector3f(0, 0, 0);
}
} // namespace

// Fills the particles from `first` to the end and relies on both emitter positions being set by
// then. The order and number of random draws are part of the result: adding or swapping one
// changes what later particles get from the same seed.
void EllipsoidParticleEmitter::PlaceNewParticles(LegacyParticleArray& list, int32_t first,
                                                 const Vector3f& velocity, const Matrix3x3f& rotation, float dt)
{
    Rand& g = g_PlacementRandom;
    const LegacyEmitterSettings& s = m_Settings;
    for (size_t i = size_t(first); i < list.size(); ++i)
    {
        LegacyParticle& p = list[i];
        InitParticleEnergy(g, p, dt);

        // New particles are scattered over the frame, by part of the velocity step and a random
        // point on the emitter's path, so a fast emitter leaves a trail and not one clump per
        // frame.
        p.position = m_PreviousEmitterPos;
        p.position += velocity * ((1.0f - g.GetFloat()) * dt);
        p.position += (m_EmitterPos - m_PreviousEmitterPos) * g.GetFloat();

        // A uniform cosine and a uniform angle give directions spread evenly over the sphere; the
        // max below keeps rounding from handing sqrt a negative number.
        const float c = 1.0f - 2.0f * g.GetFloat();
        const float theta = (1.0f - g.GetFloat()) * kTwoPi;
        const float sine = std::sqrt(std::max(0.0f, 1.0f - c * c));
        const float f5 = g.GetFloat();
        // The cube root spreads points evenly through the volume instead of crowding the centre. A
        // minimum range of 0.125 gives radii from 0.5 to 1, since 0.5 cubed is 0.125.
        const float rho = std::cbrt(minEmitterRange * f5 + (1.0f - f5));
        const Vector3f o(sine * std::cos(theta) * ellipsoid.x * rho, sine * std::sin(theta) * ellipsoid.y * rho,
                         c * ellipsoid.z * rho);
        p.position += rotation.MultiplyVector3(o);

        p.velocity = velocity;
        const float c2 = 1.0f - 2.0f * g.GetFloat();
        const float theta2 = (1.0f - g.GetFloat()) * kTwoPi;
        const float rho2 = std::cbrt(g.GetFloat());
        const float sine2 = std::sqrt(std::max(0.0f, 1.0f - c2 * c2));
        p.velocity += rotation.MultiplyVector3(Vector3f(sine2 * std::cos(theta2) * rho2 * s.rndVelocity.x,
                                                        sine2 * std::sin(theta2) * rho2 * s.rndVelocity.y,
                                                        c2 * rho2 * s.rndVelocity.z));

        p.rotation = s.rndRotation ? (1.0f - g.GetFloat()) * kTwoPi : 0.0f;
        p.angularVelocity = (s.angularVelocity + s.rndAngularVelocity * (1.0f - 2.0f * g.GetFloat())) / 360.0f * kTwoPi;

        const float lengthXZ = std::sqrt(o.x * o.x + o.z * o.z);
        const float lengthXY = std::sqrt(o.x * o.x + o.y * o.y);
        // (z, 0, -x) is the offset's xz part turned by a quarter, so tangentVelocity.x is a speed
        // around the y axis whatever the offset's length.
        p.velocity += rotation.MultiplyVector3(AlongIfLong(Vector3f(o.z, 0, -o.x), lengthXZ, s.tangentVelocity.x));
        p.velocity += rotation.MultiplyVector3(AlongIfLong(Vector3f(o.x, 0, -o.y), lengthXY, s.tangentVelocity.y));
        p.velocity += rotation.MultiplyVector3(AlongIfLong(o, Magnitude(o), s.tangentVelocity.z));

        p.color = 0xFFFFFFFFu;
        const float fs = g.GetFloat();
        p.size = s.minSize * fs + s.maxSize * (1.0f - fs);
        // If the animator moves the particles next, it rebuilds the bounds; when it is absent or
        // stopped, this call is what extends them.
        m_Info.Encapsulate(p.position);
    }
}

// ParticleAnimator -------------------------------------------------------------------------------------------

uint32_t LerpLegacyColor(uint32_t a, uint32_t b, uint32_t w)
{
    // The mask leaves 8 free bits above each channel, so two channels are blended in one
    // multiplication; unsigned wrap-around handles channels that fall, and the masks drop the
    // borrows. From 0 to 200 with w = 128 gives 100, and w = 255 gives 199, just short of b.
    const uint32_t m = 0x00FF00FFu;
    const uint32_t redBlue = ((a & m) + ((w * ((b & m) - (a & m))) >> 8)) & m;
    const uint32_t greenAlpha = ((a & 0xFF00FF00u) + w * (((b >> 8) & m) - ((a & 0xFF00FF00u) >> 8))) & 0xFF00FF00u;
    return redBlue | greenAlpha;
}

void AnimateLegacyParticles(LegacyParticleArray& particles, LegacyParticleEmitterInfo& info,
                            const LegacyAnimatorSettings& s, const Vector3f& axis, float dt, Rand& forceRandom)
{
    // Powers of dt make the effect independent of the frame rate: damping 0.5 halves the speed
    // over one second, whether in one step or in two of 0.5 s.
    const float damp = std::pow(s.damping, dt);
    const float grow = std::pow(s.sizeGrow + 1.0f, dt);
    // Reversed because the index grows with the energy left, while colorAnimation[0] is the colour
    // at birth.
    const uint32_t keys[5] = {s.colorAnimation[4], s.colorAnimation[3], s.colorAnimation[2], s.colorAnimation[1],
                              s.colorAnimation[0]};
    const Vector3f turn = axis * dt;
    size_t j = 0;
    while (j < particles.size())
    {
        LegacyParticle& p = particles[j];
        p.energy -= dt;
        if (!(p.energy > 0.0f))
        {
            // The last particle fills the gap and j stays, so that one, not yet updated, is
            // handled next. This avoids shifting the array but does not keep its order.
            p = particles.back();
            particles.pop_back();
            continue;
        }
        if (s.doesAnimateColor)
        {
            // Start 2 with 1.25 left gives t = 2.5: i = 2 and w = 128, midway between
            // colorAnimation[2] and colorAnimation[1]. The cap keeps keys[i + 1] inside the array,
            // as a new particle has slightly more energy than its start.
            float t = std::min(p.energy * 4.0f / p.startEnergy, 3.99999f);
            t = t >= 0.0f ? t : 0.0f; // a start energy of 0 or less (or NaN) shows the birth key
            const int32_t i = int32_t(t);
            const uint32_t w = uint32_t((t - float(i)) * 255.0f + 0.5f);
            p.color = LerpLegacyColor(keys[i], keys[i + 1], w);
        }
        p.velocity = p.velocity * damp + s.force * dt;
        // Drawn into variables because the evaluation order of function arguments is unspecified,
        // and x, y and z must get the same draws with any compiler.
        const float r1 = forceRandom.GetFloat();
        const float r2 = forceRandom.GetFloat();
        const float r3 = forceRandom.GetFloat();
        p.velocity += Vector3f(s.rndForce.x * dt * (1.0f - 2.0f * r1), s.rndForce.y * dt * (1.0f - 2.0f * r2),
                               s.rndForce.z * dt * (1.0f - 2.0f * r3));
        p.velocity += Cross(turn, p.velocity);
        p.position += p.velocity * dt;
        p.size *= grow;
        info.Encapsulate(p.position);
        p.rotation += p.angularVelocity * dt;
        ++j;
    }
}

ParticleAnimator::ParticleAnimator(MemoryLabel label, CreationRegistration mode) : Super(label, mode) {}

template <class TransferFunction> void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    LegacyAnimatorSettings& s = m_Settings;
    transfer.Transfer(s.doesAnimateColor, "Does Animate Color?");
    transfer.Align();
    static const char* const kKeyNames[5] = {"colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]",
                                             "colorAnimation[3]", "colorAnimation[4]"};
    for (int32_t i = 0; i < 5; ++i)
    {
        StoredColor key{s.colorAnimation[i]};
        transfer.Transfer(key, kKeyNames[i], kMetaFlagSetting);
    }
    TransferVector(transfer, s.worldRotationAxis, "worldRotationAxis");
    TransferVector(transfer, s.localRotationAxis, "localRotationAxis");
    transfer.Transfer(s.sizeGrow, "sizeGrow", kMetaFlagSetting);
    TransferVector(transfer, s.rndForce, "rndForce", kMetaFlagSetting);
    TransferVector(transfer, s.force, "force", kMetaFlagSetting);
    transfer.Transfer(s.damping, "damping", kMetaFlagSetting);
    transfer.Transfer(s.stopSimulation, "stopSimulation", kMetaFlagHidden);
    bool autodestruct = m_Autodestruct != 0;
    transfer.Transfer(autodestruct, "autodestruct");
    // Done just when reading: on saving, state 2 is written as true and has to stay 2 in memory.
    if (transfer.IsReading())
        SetAutodestruct(autodestruct);
    // NaN and out-of-range damping would blow velocities up (or flip them) every frame.
    s.damping = s.damping >= 0.0f ? std::min(s.damping, 1.0f) : 0.0f;
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(ParticleAnimator)

Rand& ParticleAnimator::GetForceRandom()
{
    return g_ForceRandom;
}

bool ParticleAnimator::ShouldAutodestruct(const LegacyParticleEmitterInfo& info) const
{
    // State 1 waits, and 2 means the animator has seen particles since. An emitter that has
    // emitted and is now off also qualifies. Both callers test separately that the array is empty.
    return m_Autodestruct != 0 && IsWorldPlayingForScripts() &&
           (m_Autodestruct == 2 || (info.hasEmittedThisFrame && !info.emitting));
}

void ParticleAnimator::UpdateAnimator(LegacyParticleArray& particles, LegacyParticleEmitterInfo& info, float dt)
{
    if (particles.empty())
    {
        if (ShouldAutodestruct(info) && GetGameObjectPtr() != nullptr)
            DestroyObjectDelayed(GetGameObjectPtr(), -100.0f);
        return;
    }
    // Armed ahead of the stopSimulation test, so an animator that moves nothing still notes that
    // particles existed.
    if (m_Autodestruct == 1)
        m_Autodestruct = 2;
    if (m_Settings.stopSimulation)
        return;

    Vector3f axis = m_Settings.worldRotationAxis + m_Settings.localRotationAxis;
    if (Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransform() : nullptr)
    {
        axis = info.useWorldSpace ? m_Settings.worldRotationAxis + transform->TransformDirection(m_Settings.localRotationAxis)
                                  : transform->InverseTransformDirection(m_Settings.worldRotationAxis) +
                                        m_Settings.localRotationAxis;
    }
    // Encapsulate can just grow the box, so without a reset it would keep places the particles
    // have left.
    info.ResetBounds();
    AnimateLegacyParticles(particles, info, m_Settings, axis, dt, g_ForceRandom);
    // An upper bound for the renderer's margin, not a measured size: maximum 1, growth 0.5 and
    // energy 2 give 1.5² = 2.25. Shrinking particles are largest at birth.
    info.maxParticleSize = m_Settings.sizeGrow < 0.0f
                               ? info.maxEmitterParticleSize
                               : info.maxEmitterParticleSize * std::pow(1.0f + m_Settings.sizeGrow, info.maxEnergy);
}

// Registration -----------------------------------------------------------------------------------------------

namespace
{
void InitEmitterClass()
{
    GetGlobalCallbacks().afterLoadCleanup.Register(&ReseedEmissionRandom);
}
void CleanupEmitterClass()
{
    GetGlobalCallbacks().afterLoadCleanup.Unregister(&ReseedEmissionRandom);
    // The list's storage goes with the class: the static outlives the memory manager, which no longer frees
    // at exit. Emitters still listed (a player quitting without unloading) leave it.
    dynamic_array<ParticleEmitter*> released(kMemParticles);
    ActiveEmitters().swap(released);
    // LeaveList erases at m_ListIndex, so no emitter may keep an index into the emptied list when
    // it is destroyed later.
    for (ParticleEmitter* emitter : released)
        emitter->ForgetListSlot();
}
void InitEllipsoidClass()
{
    GetGlobalCallbacks().afterLoadCleanup.Register(&ReseedPlacementRandom);
}
void CleanupEllipsoidClass()
{
    GetGlobalCallbacks().afterLoadCleanup.Unregister(&ReseedPlacementRandom);
}
void InitAnimatorClass()
{
    GetGlobalCallbacks().afterLoadCleanup.Register(&ReseedForceRandom);
}
void CleanupAnimatorClass()
{
    GetGlobalCallbacks().afterLoadCleanup.Unregister(&ReseedForceRandom);
}
} // namespace

void RegisterLegacyParticleClasses()
{
    RegisterClassCallbacks(ParticleEmitter::kClassID, &ParticleEmitter::RegisterClassInfoStatic, &InitEmitterClass,
                           nullptr, &CleanupEmitterClass);
    RegisterClassCallbacks(EllipsoidParticleEmitter::kClassID, &EllipsoidParticleEmitter::RegisterClassInfoStatic,
                           &InitEllipsoidClass, nullptr, &CleanupEllipsoidClass);
    RegisterClassCallbacks(ParticleAnimator::kClassID, &ParticleAnimator::RegisterClassInfoStatic,
                           &InitAnimatorClass, nullptr, &CleanupAnimatorClass);
}

void InstallLegacyParticleUpdate()
{
    SetPlayerLoopHook(kLegacyParticleUpdateSlot, &ParticleEmitter::UpdateAllParticleEmitters);
    CallbackArray<Scene*, AwakeFromLoadQueue&, int32_t>& awake = GetGlobalCallbacks().afterSceneAwake;
    // The check keeps a second install from running the walk twice per scene awake.
    if (!awake.IsRegistered(&UpdateAfterSceneAwake))
        awake.Register(&UpdateAfterSceneAwake);
}

void RemoveLegacyParticleUpdate()
{
    SetPlayerLoopHook(kLegacyParticleUpdateSlot, nullptr);
    GetGlobalCallbacks().afterSceneAwake.Unregister(&UpdateAfterSceneAwake);
}
