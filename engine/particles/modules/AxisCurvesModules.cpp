// The velocity and force over lifetime modules: their per-step passes over the three axis curves, their
// shares of the culled bounds, and the choice of space they share.
#include "engine/particles/ParticleStore.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemSettings.h"
#include "engine/particles/modules/InitialModule.h"
#include "engine/particles/modules/VelocityModules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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
// A particle's three fixed random values of a module: the first three draws of its salted generator.
void ParticleAxisRandoms(uint32_t seed, uint32_t salt, float r[3])
{
    Rand rand(seed + salt);
    for (int a = 0; a < 3; ++a)
        r[a] = Rand::ToFloat(rand.Get());
}

bool IsRandomState(const MinMaxCurve& curve)
{
    return curve.minMaxState == kMinMaxRandomBetweenCurves ||
           curve.minMaxState == kMinMaxRandomBetweenScalars;
}

// The three axis curves' values of each particle [from, to) at its normalized age, handed to
// apply(i, value). The form is chosen once per call: constants skip evaluation and random draws, and the
// fast forms replace curve evaluation when all three have them.
template <class Apply>
void ForEachAxisValue(AxisCurvesModule& module, uint32_t salt, const ParticleStore& store, size_t from,
                      size_t to, Apply apply)
{
    MinMaxCurve* const axes[3] = {&module.x, &module.y, &module.z};
    const bool allScalar = module.x.minMaxState == kMinMaxScalar && module.y.minMaxState == kMinMaxScalar &&
                           module.z.minMaxState == kMinMaxScalar;
    const bool allFast = module.x.fastValid && module.y.fastValid && module.z.fastValid;
    const bool allRandom = IsRandomState(module.x) && IsRandomState(module.y) && IsRandomState(module.z);
    for (size_t i = from; i < to; ++i)
    {
        const float t = store.agePercent[i] * 0.01f;
        float v[3];
        if (allScalar)
        {
            v[0] = module.x.scalar, v[1] = module.y.scalar, v[2] = module.z.scalar;
        }
        else if (allFast && allRandom)
        {
            float r[3];
            ParticleAxisRandoms(store.randomSeed[i], salt, r);
            for (int a = 0; a < 3; ++a)
                v[a] = (1.0f - r[a]) * axes[a]->minFast.Evaluate(t) + r[a] * axes[a]->maxFast.Evaluate(t);
        }
        else if (allFast)
        {
            for (int a = 0; a < 3; ++a)
                v[a] = axes[a]->maxFast.Evaluate(t);
        }
        else
        {
            float r[3];
            ParticleAxisRandoms(store.randomSeed[i], salt, r);
            for (int a = 0; a < 3; ++a)
            {
                MinMaxCurve& c = *axes[a];
                v[a] = c.maxCurve.Evaluate(t) * c.scalar;
                if (c.minMaxState == kMinMaxRandomBetweenCurves)
                    v[a] = r[a] * v[a] + (1.0f - r[a]) * c.minCurve.Evaluate(t) * c.scalar;
            }
        }
        apply(i, Vector3f(v[0], v[1], v[2]));
    }
}

// A curve's lower and upper forms integrated once and twice over normalized age: copies of the fast forms
// when the caller found them valid, else the piecewise forms. Built once per pass, read per particle.
class IntegratedCurve
{
public:
    IntegratedCurve(const MinMaxCurve& curve, bool useFast) : m_Fast(useFast)
    {
        if (m_Fast)
        {
            m_FastOnce[0] = m_FastTwice[0] = curve.minFast;
            m_FastOnce[1] = m_FastTwice[1] = curve.maxFast;
            for (int k = 0; k < 2; ++k)
            {
                m_FastOnce[k].Integrate();
                m_FastTwice[k].DoubleIntegrate();
            }
            return;
        }
        PiecewiseCubic built[2]; // upper first
        curve.BuildPiecewise(built);
        m_Once[0] = m_Twice[0] = built[1];
        m_Once[1] = m_Twice[1] = built[0];
        for (int k = 0; k < 2; ++k)
        {
            m_Once[k].Integrate();
            m_Twice[k].DoubleIntegrate();
        }
    }

    // (1 - r) x lower + r x upper of the integral at t.
    float Once(float t, float r) const
    {
        return m_Fast ? (1.0f - r) * m_FastOnce[0].EvaluateIntegrated(t) + r * m_FastOnce[1].EvaluateIntegrated(t)
                      : (1.0f - r) * m_Once[0].EvaluateIntegrated(t) + r * m_Once[1].EvaluateIntegrated(t);
    }
    float Twice(float t, float r) const
    {
        return m_Fast ? (1.0f - r) * m_FastTwice[0].EvaluateDoubleIntegrated(t) +
                            r * m_FastTwice[1].EvaluateDoubleIntegrated(t)
                      : (1.0f - r) * m_Twice[0].EvaluateDoubleIntegrated(t) +
                            r * m_Twice[1].EvaluateDoubleIntegrated(t);
    }

private:
    bool m_Fast;
    TwoPieceCubic m_FastOnce[2], m_FastTwice[2]; // lower, upper
    PiecewiseCubic m_Once[2], m_Twice[2];
};

// The three axes' integrated curves of a module: fast forms only when all three have them.
struct IntegratedAxes
{
    explicit IntegratedAxes(const AxisCurvesModule& module)
        : fast(module.x.fastValid && module.y.fastValid && module.z.fastValid),
          axes{IntegratedCurve(module.x, fast), IntegratedCurve(module.y, fast), IntegratedCurve(module.z, fast)}
    {
    }

    bool fast;
    IntegratedCurve axes[3];
};

struct AxisPair
{
    float first, second;
};

// The closed-form pass over every particle of the store: perAxis(axis, lifetime, t, r) gives an axis's two
// values from the particle's lifetime, normalized age and fixed pick; both vectors are turned into the
// system's space when needed and handed to apply(i, first, second).
template <class PerAxis, class Apply>
void ForEachIntegratedParticle(const AxisCurvesModule& module, uint32_t salt, const ParticleSystemSettings& settings,
                               const ParticleSystemRunState& runState, const ParticleStore& store, PerAxis perAxis,
                               Apply apply)
{
    Matrix4x4f space;
    const bool turn = SelectSpaceTransform(!settings.moveWithTransform, module.inWorldSpace, runState.localToWorld,
                                           runState.worldToLocal, space);
    for (size_t i = 0, n = store.array_size(); i < n; ++i)
    {
        const float lifetime = 1.0f / store.invStartLifetime[i];
        const float t = store.agePercent[i] * 0.01f;
        float r[3];
        ParticleAxisRandoms(store.randomSeed[i], salt, r);
        AxisPair pairs[3];
        for (int a = 0; a < 3; ++a)
            pairs[a] = perAxis(a, lifetime, t, r[a]);
        Vector3f first(pairs[0].first, pairs[1].first, pairs[2].first);
        Vector3f second(pairs[0].second, pairs[1].second, pairs[2].second);
        if (turn)
        {
            first = space.MultiplyVector3(first);
            second = space.MultiplyVector3(second);
        }
        apply(i, first, second);
    }
}

// The box around the eight corners of [min, max] turned by the rotation part of a matrix (a
// displacement does not move with the translation).
void TurnBox(Vector3f& min, Vector3f& max, const Matrix4x4f& turn)
{
    Vector3f lo = turn.MultiplyVector3(min), hi = lo;
    for (int corner = 1; corner < 8; ++corner)
    {
        const Vector3f c((corner & 1) ? max.x : min.x, (corner & 2) ? max.y : min.y,
                         (corner & 4) ? max.z : min.z);
        const Vector3f turned = turn.MultiplyVector3(c);
        lo = Vector3f(std::min(lo.x, turned.x), std::min(lo.y, turned.y), std::min(lo.z, turned.z));
        hi = Vector3f(std::max(hi.x, turned.x), std::max(hi.y, turned.y), std::max(hi.z, turned.z));
    }
    min = lo;
    max = hi;
}
} // namespace

void VelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRunState& runState,
                            ParticleStore& store, size_t from, size_t to)
{
    Matrix4x4f space;
    const bool turn = SelectSpaceTransform(!settings.moveWithTransform, inWorldSpace, runState.localToWorld,
                                           runState.worldToLocal, space);
    ForEachAxisValue(*this, kVelocityModuleSalt, store, from, to,
                     [&](size_t i, Vector3f velocity)
                     {
                         if (turn)
                             velocity = space.MultiplyVector3(velocity);
                         store.animatedVelocityX[i] += velocity.x;
                         store.animatedVelocityY[i] += velocity.y;
                         store.animatedVelocityZ[i] += velocity.z;
                     });
}

void VelocityModule::GetBounds(Vector3f& min, Vector3f& max, const Matrix4x4f& worldToLocal,
                               float lifetime) const
{
    const CurveRange rx = x.GetIntegratedRange();
    const CurveRange ry = y.GetIntegratedRange();
    const CurveRange rz = z.GetIntegratedRange();
    min = Vector3f(rx.min, ry.min, rz.min) * lifetime;
    max = Vector3f(rx.max, ry.max, rz.max) * lifetime;
    if (inWorldSpace)
        TurnBox(min, max, worldToLocal);
}

void VelocityModule::Integrate(const ParticleSystemSettings& settings, const ParticleSystemRunState& runState,
                               ParticleStore& store)
{
    const IntegratedAxes integrated(*this);
    MinMaxCurve* const axes[3] = {&x, &y, &z};
    ForEachIntegratedParticle(
        *this, kVelocityModuleSalt, settings, runState, store,
        [&](int a, float lifetime, float t, float r)
        { return AxisPair{lifetime * integrated.axes[a].Once(t, r), EvaluateMinMaxCurve(*axes[a], t, r)}; },
        [&](size_t i, const Vector3f& displacement, const Vector3f& velocity)
        {
            store.positionX[i] += displacement.x;
            store.positionY[i] += displacement.y;
            store.positionZ[i] += displacement.z;
            store.animatedVelocityX[i] += velocity.x;
            store.animatedVelocityY[i] += velocity.y;
            store.animatedVelocityZ[i] += velocity.z;
        });
}

void ForceModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRunState& runState,
                         ParticleStore& store, size_t from, size_t to, float dt)
{
    Matrix4x4f space;
    const bool turn = SelectSpaceTransform(!settings.moveWithTransform, inWorldSpace, runState.localToWorld,
                                           runState.worldToLocal, space);
    const auto apply = [&](size_t i, Vector3f force)
    {
        if (turn)
            force = space.MultiplyVector3(force);
        store.velocityX[i] += force.x * dt;
        store.velocityY[i] += force.y * dt;
        store.velocityZ[i] += force.z * dt;
    };
    if (!randomizePerFrame)
    {
        ForEachAxisValue(*this, kForceModuleSalt, store, from, to, apply);
        return;
    }
    // Fresh draws of the module's own generator every step: x, y, then z of each particle.
    MinMaxCurve* const axes[3] = {&x, &y, &z};
    for (size_t i = from; i < to; ++i)
    {
        const float t = store.agePercent[i] * 0.01f;
        float f[3];
        for (int a = 0; a < 3; ++a)
            f[a] = EvaluateMinMaxCurve(*axes[a], t, Rand::ToFloat(random.Get()));
        apply(i, Vector3f(f[0], f[1], f[2]));
    }
}

void ForceModule::Integrate(const ParticleSystemSettings& settings, const ParticleSystemRunState& runState,
                            ParticleStore& store)
{
    const IntegratedAxes integrated(*this);
    ForEachIntegratedParticle(
        *this, kForceModuleSalt, settings, runState, store,
        [&](int a, float lifetime, float t, float r)
        {
            return AxisPair{lifetime * integrated.axes[a].Once(t, r),
                            lifetime * lifetime * integrated.axes[a].Twice(t, r)};
        },
        [&](size_t i, const Vector3f& velocity, const Vector3f& displacement)
        {
            store.velocityX[i] += velocity.x;
            store.velocityY[i] += velocity.y;
            store.velocityZ[i] += velocity.z;
            store.positionX[i] += displacement.x;
            store.positionY[i] += displacement.y;
            store.positionZ[i] += displacement.z;
        });
}

void ForceModule::GetBounds(Vector3f& min, Vector3f& max, const Matrix4x4f& worldToLocal,
                            float lifetime) const
{
    const float l2 = lifetime * lifetime;
    const CurveRange rx = x.GetDoubleIntegratedRange();
    const CurveRange ry = y.GetDoubleIntegratedRange();
    const CurveRange rz = z.GetDoubleIntegratedRange();
    min = Vector3f(rx.min, ry.min, rz.min) * l2;
    max = Vector3f(rx.max, ry.max, rz.max) * l2;
    if (inWorldSpace)
        TurnBox(min, max, worldToLocal);
}

namespace
{
// The curves of the rotation axes in use: z alone, or x, y and z with separate axes.
int RotationAxes(RotationModule& module, MinMaxCurve* curves[3], ParticleStore::FloatArray* targets[3],
                 ParticleStore& store)
{
    if (!module.separateAxes)
    {
        curves[0] = &module.curve;
        targets[0] = &store.angularVelocityZ;
        return 1;
    }
    curves[0] = &module.x, curves[1] = &module.y, curves[2] = &module.curve;
    targets[0] = &store.angularVelocityX, targets[1] = &store.angularVelocityY;
    targets[2] = &store.angularVelocityZ;
    return 3;
}

float RotationSign(uint32_t seed, float randomizeRotationDirection)
{
    return randomizeRotationDirection < ParticleRandom01(seed, kRotationSignSalt) ? 1.0f : -1.0f;
}

// The curve time of a speed mapped through [lo, hi]: a range of one point (possible after a binding
// write, which stores ranges as given) and a NaN speed or range give time 0.
struct SpeedToTime
{
    float scale = 0.0f;
    float offset = 0.0f;

    SpeedToTime(float lo, float hi)
    {
        const float width = hi - lo;
        if (width != 0.0f && std::isfinite(width))
        {
            scale = 1.0f / width;
            offset = -lo * scale;
        }
    }
    float operator()(float speed) const
    {
        const float t = speed * scale + offset;
        return t >= 0.0f ? std::min(t, 1.0f) : 0.0f; // NaN fails the first test
    }
};
} // namespace

void RotationModule::Update(ParticleStore& store, size_t from, size_t to, float randomizeRotationDirection)
{
    if (!store.usesAngularVelocity)
        return;
    MinMaxCurve* curves[3];
    ParticleStore::FloatArray* targets[3];
    const int axes = RotationAxes(*this, curves, targets, store);
    for (int a = 0; a < axes; ++a)
        for (size_t i = from; i < to; ++i)
        {
            const uint32_t seed = store.randomSeed[i];
            const float r = ParticleRandom01(seed, kRotationModuleSalt);
            (*targets[a])[i] += RotationSign(seed, randomizeRotationDirection) *
                                EvaluateMinMaxCurve(*curves[a], store.agePercent[i] * 0.01f, r);
        }
}

void RotationModule::Integrate(ParticleStore& store, float randomizeRotationDirection)
{
    MinMaxCurve* curves[3] = {&curve, nullptr, nullptr};
    ParticleStore::FloatArray* targets[3] = {&store.rotationZ, nullptr, nullptr};
    int axes = 1;
    if (separateAxes && store.uses3DRotation)
    {
        curves[0] = &x, curves[1] = &y, curves[2] = &curve;
        targets[0] = &store.rotationX, targets[1] = &store.rotationY, targets[2] = &store.rotationZ;
        axes = 3;
    }
    for (int a = 0; a < axes; ++a)
    {
        const IntegratedCurve integrated(*curves[a], curves[a]->fastValid);
        for (size_t i = 0, n = store.array_size(); i < n; ++i)
        {
            const uint32_t seed = store.randomSeed[i];
            const float r = ParticleRandom01(seed, kRotationModuleSalt);
            // The integral runs over normalized age; the start lifetime turns it into radians.
            (*targets[a])[i] += RotationSign(seed, randomizeRotationDirection) *
                                integrated.Once(store.agePercent[i] * 0.01f, r) / store.invStartLifetime[i];
        }
    }
}

void RotationBySpeedModule::Update(ParticleStore& store, size_t from, size_t to,
                                   float randomizeRotationDirection)
{
    if (!store.usesAngularVelocity)
        return;
    MinMaxCurve* curves[3];
    ParticleStore::FloatArray* targets[3];
    const int axes = RotationAxes(*this, curves, targets, store);
    const SpeedToTime time(range.x, range.y);
    for (int a = 0; a < axes; ++a)
        for (size_t i = from; i < to; ++i)
        {
            const Vector3f v(store.velocityX[i] + store.animatedVelocityX[i],
                             store.velocityY[i] + store.animatedVelocityY[i],
                             store.velocityZ[i] + store.animatedVelocityZ[i]);
            const uint32_t seed = store.randomSeed[i];
            const float r = ParticleRandom01(seed, kRotationBySpeedModuleSalt);
            (*targets[a])[i] += RotationSign(seed, randomizeRotationDirection) *
                                EvaluateMinMaxCurve(*curves[a], time(Magnitude(v)), r);
        }
}

namespace
{
// A value above its limit moves towards it by the step's share of the dampening.
float DampTowardsLimit(float value, float limit, float damp)
{
    return value > limit ? limit * damp + (1.0f - damp) * value : value;
}

float ClampLimit(MinMaxCurve& curve, float t, float r)
{
    if (curve.minMaxState == kMinMaxScalar)
        return curve.scalar;
    if (curve.fastValid)
        return curve.minMaxState == kMinMaxOneCurve
                   ? curve.maxFast.Evaluate(t)
                   : (1.0f - r) * curve.minFast.Evaluate(t) + r * curve.maxFast.Evaluate(t);
    const float upper = curve.maxCurve.Evaluate(t) * curve.scalar;
    if (curve.minMaxState != kMinMaxRandomBetweenCurves)
        return upper;
    return r * upper + (1.0f - r) * curve.minCurve.Evaluate(t) * curve.scalar;
}
} // namespace

void ClampVelocityModule::Update(const ParticleSystemSettings& settings,
                                 const ParticleSystemRunState& runState, ParticleStore& store, size_t from,
                                 size_t to, float dt)
{
    const float damp = 1.0f - std::pow(1.0f - dampen, dt * 30.0f);
    if (!separateAxis)
    {
        for (size_t i = from; i < to; ++i)
        {
            const Vector3f animated(store.animatedVelocityX[i], store.animatedVelocityY[i],
                                    store.animatedVelocityZ[i]);
            const Vector3f v =
                Vector3f(store.velocityX[i], store.velocityY[i], store.velocityZ[i]) + animated;
            const float speed = Magnitude(v);
            const Vector3f direction = speed > 1e-5f ? v / speed : Vector3f(0.0f, 0.0f, 0.0f);
            const float r = ParticleRandom01(store.randomSeed[i], kClampVelocityModuleSalt);
            const float limit = ClampLimit(magnitude, store.agePercent[i] * 0.01f, r);
            const Vector3f clamped = direction * DampTowardsLimit(speed, limit, damp) - animated;
            store.velocityX[i] = clamped.x;
            store.velocityY[i] = clamped.y;
            store.velocityZ[i] = clamped.z;
        }
        return;
    }
    const bool systemInWorldSpace = !settings.moveWithTransform;
    const bool turn = systemInWorldSpace != inWorldSpace;
    const Matrix4x4f& into = systemInWorldSpace ? runState.worldToLocal : runState.localToWorld;
    const Matrix4x4f& back = systemInWorldSpace ? runState.localToWorld : runState.worldToLocal;
    MinMaxCurve* const limits[3] = {&x, &y, &z};
    for (size_t i = from; i < to; ++i)
    {
        const Vector3f animated(store.animatedVelocityX[i], store.animatedVelocityY[i],
                                store.animatedVelocityZ[i]);
        Vector3f v = Vector3f(store.velocityX[i], store.velocityY[i], store.velocityZ[i]) + animated;
        if (turn)
            v = into.MultiplyVector3(v);
        float r[3];
        ParticleAxisRandoms(store.randomSeed[i], kClampVelocityModuleSalt, r);
        const float t = store.agePercent[i] * 0.01f;
        float c[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; ++a)
        {
            const float limit = EvaluateMinMaxCurve(*limits[a], t, r[a]);
            const float size = DampTowardsLimit(std::fabs(c[a]), limit, damp);
            c[a] = c[a] < 0.0f ? -size : size;
        }
        Vector3f clamped(c[0], c[1], c[2]);
        if (turn)
            clamped = back.MultiplyVector3(clamped);
        clamped -= animated;
        store.velocityX[i] = clamped.x;
        store.velocityY[i] = clamped.y;
        store.velocityZ[i] = clamped.z;
    }
}

void InheritVelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRunState& runState,
                                   ParticleStore& store, size_t from, size_t to)
{
    if (settings.moveWithTransform)
        return;
    const bool constant = m_Curve.minMaxState == kMinMaxScalar || m_Curve.minMaxState == kMinMaxRandomBetweenScalars;
    const Vector3f now(runState.emitterVelocity[0], runState.emitterVelocity[1], runState.emitterVelocity[2]);
    const auto add = [&](size_t i, const Vector3f& v)
    {
        store.animatedVelocityX[i] += v.x;
        store.animatedVelocityY[i] += v.y;
        store.animatedVelocityZ[i] += v.z;
    };
    const auto share = [&](size_t i)
    {
        return EvaluateMinMaxCurve(m_Curve, store.agePercent[i] * 0.01f,
                                   ParticleRandom01(store.randomSeed[i], kInheritVelocitySalt));
    };
    if (m_Mode == kInheritVelocityInitial)
    {
        // The constant states added their share at birth; the store keeps the birth velocity otherwise.
        if (constant || !store.usesEmitterVelocity)
            return;
        for (size_t i = from; i < to; ++i)
            add(i, Vector3f(store.emitterVelocityAtBirthX[i], store.emitterVelocityAtBirthY[i],
                            store.emitterVelocityAtBirthZ[i]) *
                       share(i));
    }
    else if (m_Mode == kInheritVelocityCurrent)
    {
        if (m_Curve.minMaxState == kMinMaxScalar)
        {
            const Vector3f v = now * m_Curve.scalar;
            for (size_t i = from; i < to; ++i)
                add(i, v);
            return;
        }
        for (size_t i = from; i < to; ++i)
            add(i, now * share(i));
    }
}
