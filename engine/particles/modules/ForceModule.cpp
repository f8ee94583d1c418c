// The force over lifetime module's per-step pass and bounds, and the choice of space shared with the
// velocity module.
#include "engine/particles/ParticleStore.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemSettings.h"
#include "engine/particles/modules/VelocityModules.h"

#include <algorithm>
#include <cstdint>

// Picks the matrix that carries a module's vectors into the space the system simulates in, and
// returns whether one is needed. A world-space system with a local module gets localToWorld, the
// reverse gets worldToLocal. When both agree, out is still written, as identity, so callers may
// use it either way.
bool SelectSpaceTransform(bool systemInWorldSpace, bool moduleInWorldSpace, const Matrix4x4f& localToWorld,
                          const Matrix4x4f& worldToLocal, Matrix4x4f& out)
{
    const bool needed = systemInWorldSpace != moduleInWorldSpace;
    if (!needed)
        out = Matrix4x4f(Matrix4x4f::kIdentity);
    else
        out = systemInWorldSpace ? localToWorld : worldToLocal;
    return needed;
}

namespace
{
// A particle's three fixed random values of the module: the first three draws of its salted generator.
void ParticleForceRandoms(uint32_t seed, float r[3])
{
    // Reseeding from the particle's own seed gives the same three values at every step without
    // storing them.
    Rand rand(seed + kForceModuleSalt);
    for (int a = 0; a < 3; ++a)
        r[a] = Rand::ToFloat(rand.Get());
}

bool IsRandomState(const MinMaxCurve& curve)
{
    return curve.minMaxState == kMinMaxRandomBetweenCurves ||
           curve.minMaxState == kMinMaxRandomBetweenScalars;
}
} // namespace

// Adds force times dt to the velocity, so the force acts as an acceleration with no mass involved.
// The per-frame random mode is tested first because it overrides the other paths; it also advances
// the module's generator, which is why this method is not const.
void ForceModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRunState& runState,
                         ParticleStore& store, size_t from, size_t to, float dt)
{
    Matrix4x4f space;
    const bool turn = SelectSpaceTransform(!settings.moveWithTransform, inWorldSpace, runState.localToWorld,
                                           runState.worldToLocal, space);
    MinMaxCurve* const axes[3] = {&x, &y, &z};
    const bool allScalar =
        x.minMaxState == kMinMaxScalar && y.minMaxState == kMinMaxScalar && z.minMaxState == kMinMaxScalar;
    const bool allFast = x.fastValid && y.fastValid && z.fastValid;
    const bool allRandom = IsRandomState(x) && IsRandomState(y) && IsRandomState(z);
    for (size_t i = from; i < to; ++i)
    {
        const float t = store.agePercent[i] * 0.01f;
        float f[3];
        if (randomizePerFrame)
        {
            for (int a = 0; a < 3; ++a)
            {
                // One word per axis is drawn, in x, y, z order, even for a constant axis, so a
                // particle's values depend on how many were updated before it.
                const float r = Rand::ToFloat(random.Get());
                f[a] = EvaluateMinMaxCurve(*axes[a], t, r);
            }
        }
        else if (allScalar)
        {
            f[0] = x.scalar, f[1] = y.scalar, f[2] = z.scalar;
        }
        else if (allFast && allRandom)
        {
            float r[3];
            ParticleForceRandoms(store.randomSeed[i], r);
            // r weighs the maximum: with ends of 2 and 6 and r = 0.25, the force is 0.75 * 2 +
            // 0.25 * 6 = 3.
            for (int a = 0; a < 3; ++a)
                f[a] = (1.0f - r[a]) * axes[a]->minFast.Evaluate(t) + r[a] * axes[a]->maxFast.Evaluate(t);
        }
        else if (allFast)
        {
            for (int a = 0; a < 3; ++a)
                f[a] = axes[a]->maxFast.Evaluate(t);
        }
        else
        {
            float r[3];
            ParticleForceRandoms(store.randomSeed[i], r);
            for (int a = 0; a < 3; ++a)
            {
                MinMaxCurve& c = *axes[a];
                f[a] = c.maxCurve.Evaluate(t) * c.scalar;
                if (c.minMaxState == kMinMaxRandomBetweenCurves)
                    f[a] = r[a] * f[a] + (1.0f - r[a]) * c.minCurve.Evaluate(t) * c.scalar;
            }
        }
        Vector3f force(f[0], f[1], f[2]);
        if (turn)
            force = space.MultiplyVector3(force);
        store.velocityX[i] += force.x * dt;
        store.velocityY[i] += force.y * dt;
        store.velocityZ[i] += force.z * dt;
    }
}

// Bounds the displacement the force can cause within a lifetime. Integrating twice over normalized
// age leaves a factor of lifetime squared: a constant 2 over 3 seconds moves a particle 0.5 * 2 *
// 9 = 9.
void ForceModule::GetBounds(Vector3f& min, Vector3f& max, const Matrix4x4f& worldToLocal,
                            float lifetime) const
{
    const float l2 = lifetime * lifetime;
    const CurveRange rx = x.GetDoubleIntegratedRange();
    const CurveRange ry = y.GetDoubleIntegratedRange();
    const CurveRange rz = z.GetDoubleIntegratedRange();
    min = Vector3f(rx.min, ry.min, rz.min) * l2;
    max = Vector3f(rx.max, ry.max, rz.max) * l2;
    if (!inWorldSpace)
        return;
    // The box around the eight turned corners (directions only: the translation does not move a
    // displacement).
    Vector3f lo = worldToLocal.MultiplyVector3(min), hi = lo;
    for (int corner = 1; corner < 8; ++corner)
    {
        // The bits of corner choose the ends: 5 is binary 101, giving max.x, min.y, max.z. Corner
        // 0 has already seeded lo and hi.
        const Vector3f c((corner & 1) ? max.x : min.x, (corner & 2) ? max.y : min.y,
                         (corner & 4) ? max.z : min.z);
        const Vector3f turned = worldToLocal.MultiplyVector3(c);
        lo = Vector3f(std::min(lo.x, turned.x), std::min(lo.y, turned.y), std::min(lo.z, turned.z));
        hi = Vector3f(std::max(hi.x, turned.x), std::max(hi.y, turned.y), std::max(hi.z, turned.z));
    }
    // Written only after the loop, because each corner reads the unturned min and max.
    min = lo;
    max = hi;
}
