#pragma once
// The velocity-shaping modules' settings: rotation over lifetime and by speed, velocity over lifetime,
// clamp velocity, force over lifetime and inherit velocity, with their stored forms and clamps. Their
// per-particle passes come with the over-lifetime modules.
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/particles/MinMaxCurve.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/modules/ParticleSystemModule.h"
#include "engine/particles/modules/SizeModule.h"
#include "engine/serialize/TransferFlags.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

class ParticleStore;
struct ParticleSystemRunState;
struct ParticleSystemSettings;

namespace particle_module_detail
{
inline MinMaxCurve ScalarCurve(float scalar)
{
    MinMaxCurve curve;
    curve.scalar = scalar;
    curve.Rebuild();
    return curve;
}

// NaN takes the lower bound.
inline float ClampFinite(float v, float lo, float hi)
{
    return v >= lo ? std::min(v, hi) : lo;
}
} // namespace particle_module_detail

// The per-particle salts of the velocity modules.
constexpr uint32_t kVelocityModuleSalt = 0xE0FBD834u;
constexpr uint32_t kForceModuleSalt = 0x12460F3Bu;
constexpr uint32_t kRotationModuleSalt = 0x6AED452Eu;
constexpr uint32_t kClampVelocityModuleSalt = 0x13371337u;
constexpr uint32_t kRotationBySpeedModuleSalt = 0xDEC4AEA1u;
constexpr uint32_t kInheritVelocitySalt = 0x0033E627u;

class RotationModule : public ParticleSystemModule
{
public:
    RotationModule() : ParticleSystemModule(false) {}

    static const char* GetTypeString() { return "RotationModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        {
            TransferModuleBase(transfer);
            transfer.Transfer(x, "x");
            transfer.Transfer(y, "y");
            transfer.Transfer(curve, "curve");
            transfer.Transfer(separateAxes, "separateAxes");
            transfer.Align();
        }
    }

    // Adds the angular velocity of particles [from, to) at their normalized age, signed by their birth
    // direction; nothing when the store keeps no angular velocity.
    void Update(ParticleStore& store, size_t from, size_t to, float randomizeRotationDirection);
    // Closed form: adds to every particle's rotation the turn of its whole life so far, for particles
    // placed at their current age without stepping.
    void Integrate(ParticleStore& store, float randomizeRotationDirection);

    MinMaxCurve x = particle_module_detail::ScalarCurve(0.0f);
    MinMaxCurve y = particle_module_detail::ScalarCurve(0.0f);
    MinMaxCurve curve = particle_module_detail::ScalarCurve(0.7853982f);
    bool separateAxes = false;
};

class RotationBySpeedModule : public RotationModule
{
public:
    // The speed that maps to 1 stays above the one that maps to 0.
    void Validate()
    {
        if (!(range.y > range.x + 0.001f))
            range.y = range.x + 0.001f;
    }

    // As RotationModule::Update with the curve time taken from each particle's speed through range.
    void Update(ParticleStore& store, size_t from, size_t to, float randomizeRotationDirection);

    static const char* GetTypeString() { return "RotationBySpeedModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        RotationModule::Transfer(transfer);
        if constexpr (!TransferFunction::IsRemapPPtrTransfer())
            transfer.Transfer(range, "range", kMetaFlagCompoundValue);
    }

    Vector2f range{0.0f, 1.0f};
};

// A module of three per-axis curves over the particle's age (scalar 0) in local or world axes.
class AxisCurvesModule : public ParticleSystemModule
{
public:
    AxisCurvesModule() : ParticleSystemModule(false) {}

    static constexpr bool MightContainPPtr() { return false; }

    MinMaxCurve x = particle_module_detail::ScalarCurve(0.0f);
    MinMaxCurve y = particle_module_detail::ScalarCurve(0.0f);
    MinMaxCurve z = particle_module_detail::ScalarCurve(0.0f);
    bool inWorldSpace = false;

protected:
    // The module base, the three curves and "inWorldSpace"; the caller aligns.
    template <class TransferFunction> void TransferAxes(TransferFunction& transfer)
    {
        TransferModuleBase(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        if constexpr (!TransferFunction::IsRemapPPtrTransfer())
            transfer.Transfer(inWorldSpace, "inWorldSpace");
    }
};

class VelocityModule : public AxisCurvesModule
{
public:
    // Adds the module's velocity to the animated velocities of particles [from, to).
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRunState& runState,
                ParticleStore& store, size_t from, size_t to);
    // Closed form: adds the displacement of each particle's life so far to its position and the current
    // velocity to its animated velocity.
    void Integrate(const ParticleSystemSettings& settings, const ParticleSystemRunState& runState,
                   ParticleStore& store);
    // The largest displacement over a lifetime, as ForceModule::GetBounds.
    void GetBounds(Vector3f& min, Vector3f& max, const Matrix4x4f& worldToLocal, float lifetime) const;

    static const char* GetTypeString() { return "VelocityModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferAxes(transfer);
        if constexpr (!TransferFunction::IsRemapPPtrTransfer())
            transfer.Align();
    }
};

class ClampVelocityModule : public ParticleSystemModule
{
public:
    ClampVelocityModule() : ParticleSystemModule(false) {}

    void CheckConsistency()
    {
        dampen = particle_module_detail::ClampFinite(dampen, 0.0f, 1.0f);
        for (MinMaxCurve* limit : {&x, &y, &z, &magnitude})
        {
            if (!(limit->scalar >= 0.0f))
                limit->scalar = 0.0f;
            limit->Rebuild();
        }
    }

    // Pulls the velocities of particles [from, to) above their limits towards them: per axis or by
    // length, by the dampening fraction normalised to 30 steps per second.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRunState& runState,
                ParticleStore& store, size_t from, size_t to, float dt);

    static const char* GetTypeString() { return "ClampVelocityModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferModuleBase(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(magnitude, "magnitude");
        if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        {
            // Stored in the reverse of the member order.
            transfer.Transfer(separateAxis, "separateAxis");
            transfer.Transfer(inWorldSpace, "inWorldSpace");
            transfer.Align();
            transfer.Transfer(dampen, "dampen");
        }
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve magnitude;
    bool inWorldSpace = false;
    bool separateAxis = false;
    float dampen = 1.0f;
};

class ForceModule : public AxisCurvesModule
{
public:
    static const char* GetTypeString() { return "ForceModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferAxes(transfer);
        if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        {
            transfer.Transfer(randomizePerFrame, "randomizePerFrame");
            transfer.Align();
        }
    }

    // Adds force x dt to the velocities of particles [from, to) (t is the particle's normalized age).
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRunState& runState,
                ParticleStore& store, size_t from, size_t to, float dt);
    // Closed form (fixed per-particle picks only): adds the velocity the force gave each particle over its
    // life so far, and the displacement of that, to every particle of the store.
    void Integrate(const ParticleSystemSettings& settings, const ParticleSystemRunState& runState,
                   ParticleStore& store);
    // The largest displacement the force causes over a lifetime: min and max corners, turned into the
    // system's space when the force is in world axes.
    void GetBounds(Vector3f& min, Vector3f& max, const Matrix4x4f& worldToLocal, float lifetime) const;

    bool randomizePerFrame = false;
    // Set only by the constructor: restarts never re-seed it.
    Rand random;
};

// Whether a module's vectors need turning into the system's space, and the matrix that does it: the
// system simulates in world space when it does not move with its transform.
bool SelectSpaceTransform(bool systemInWorldSpace, bool moduleInWorldSpace, const Matrix4x4f& localToWorld,
                          const Matrix4x4f& worldToLocal, Matrix4x4f& out);

enum InheritVelocityMode : int32_t
{
    kInheritVelocityInitial = 0,
    kInheritVelocityCurrent = 1,
};

class InheritVelocityModule : public ParticleSystemModule
{
public:
    InheritVelocityModule() : ParticleSystemModule(false) {}

    void Validate()
    {
        m_Curve.scalar = particle_module_detail::ClampFinite(m_Curve.scalar, -100000.0f, 100000.0f);
        m_Curve.Rebuild();
    }

    // The per-step share over [from, to), into animatedVelocity, in world-space simulation only: in
    // initial mode the curve of the age times the emitter velocity at birth (the constant states added
    // theirs at birth), in current mode the emitter velocity of now times the scalar or the curve.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRunState& runState,
                ParticleStore& store, size_t from, size_t to);

    static const char* GetTypeString() { return "InheritVelocityModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        {
            TransferModuleBase(transfer);
            transfer.Transfer(m_Mode, "m_Mode");
            transfer.Transfer(m_Curve, "m_Curve");
        }
    }

    int32_t m_Mode = kInheritVelocityInitial;
    MinMaxCurve m_Curve = particle_module_detail::ScalarCurve(0.0f);
};
