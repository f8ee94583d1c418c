/*
 * Gives each new particle of an analytic shape a local point and direction, and computes a box for
 * where particles can be. Start sends mesh types to StartMesh; for the others it samples one
 * particle at a time and hands the result to PlaceParticle, which writes it to the store. Both
 * draw from the shared member random, so the number and order of draws decide what later particles
 * receive. GetBounds repeats the geometry of Start, so a changed shape needs both edited. Validate
 * brings the fields into the ranges this arithmetic relies on.
 */
#include "engine/particles/modules/ShapeModule.h"

#include "engine/particles/ParticleStore.h"
#include "engine/particles/ParticleSystemSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

float R(uint32_t d)
{
    return Rand::ToFloat(d);
}

// An angle 2π(1 − r(d)).
float Theta(uint32_t d)
{
    const float r = R(d);
    return 0.0f * r + (1.0f - r) * kTwoPi;
}

// v / |v|, or zero when |v| is at most 1e-5.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// (cos θ, sin θ) normalized, both 0 when their length is at most 1e-5.
void RimDirection(float theta, float& c, float& s)
{
    c = std::cos(theta);
    s = std::sin(theta);
    const float length = std::sqrt(c * c + s * s);
    if (length > 1e-5f)
    {
        c /= length;
        s /= length;
    }
    else
        c = s = 0.0f;
}

// The length is sqrt(sin²A ρ² + cos²A), below 1 for ρ < 1 at a nonzero angle, so the result still
// has to be normalized.
Vector3f ConeDirection(float sinA, float cosA, float rho, float theta)
{
    return Vector3f(sinA * rho * std::cos(theta), sinA * rho * std::sin(theta), cosA);
}
} // namespace

// Spreads directions evenly over the sphere, because equal steps in z cut bands of equal area.
// With r(da) = 0.25, u is 0.5 and the ring radius sqrt(0.75), about 0.866. The max keeps rounding
// from putting a negative number under the root.
Vector3f RandomUnitVector(uint32_t da, uint32_t db)
{
    const float u = 1.0f - 2.0f * R(da);
    const float theta = Theta(db);
    const float ring = std::sqrt(std::max(1.0f - u * u, 0.0f));
    return Vector3f(ring * std::cos(theta), ring * std::sin(theta), u);
}

ShapeModule::ShapeModule() : ParticleSystemModule(true) {}

void ShapeModule::Start(const Vector3f& emitterScale, ParticleStore& store, const Matrix4x4f& emitter,
                        size_t first, bool computeAxis)
{
    if (IsMeshType())
    {
        StartMesh(emitterScale, store, emitter, first, computeAxis);
        return;
    }
    const float A = angle / 360.0f * 2.0f * kPi;
    const float sinA = std::sin(A);
    const float cosA = std::cos(A);
    const float arcR = arc / 360.0f * 2.0f * kPi;
    const size_t count = store.array_size();
    for (size_t i = first; i < count; ++i)
    {
        Vector3f p(0.0f, 0.0f, 0.0f);
        Vector3f d(0.0f, 0.0f, 1.0f);
        bool randomize = randomDirection;
        switch (type)
        {
        case kShapeSphereVolume:
        case kShapeHemisphereVolume:
        {
            // Named locals fix the order of the draws; as arguments of one call their evaluation
            // order would be unspecified.
            const uint32_t d1 = random.Get();
            const uint32_t d2 = random.Get();
            const uint32_t d3 = random.Get();
            // The volume inside a radius grows with its cube, so the cube root spreads points
            // evenly: r = 0.125 gives k = 0.5, the ball holding an eighth of the volume.
            const float k = std::pow(R(d3), 0.3333333f);
            p = radius * k * RandomUnitVector(d1, d2);
            if (type == kShapeHemisphereVolume)
                p.z = std::fabs(p.z);
            d = p;
            break;
        }
        case kShapeSphereSurface:
        case kShapeHemisphereSurface:
        {
            const uint32_t d1 = random.Get();
            const uint32_t d2 = random.Get();
            p = radius * RandomUnitVector(d1, d2);
            if (type == kShapeHemisphereSurface)
                p.z = std::fabs(p.z);
            d = p;
            break;
        }
        case kShapeConeBase:
        {
            const float theta = Theta(random.Get());
            const float rho = std::sqrt(1.0f - R(random.Get()));
            p = radius * Vector3f(rho * std::cos(theta), rho * std::sin(theta), 0.0f);
            // Without random directions the position's own angle and radius are reused: a particle
            // at the centre goes straight along z and one at the rim leans out by the full cone
            // angle.
            float thetaD = theta;
            float rhoD = rho;
            if (randomDirection)
            {
                thetaD = Theta(random.Get());
                rhoD = std::sqrt(1.0f - R(random.Get()));
            }
            d = ConeDirection(sinA, cosA, rhoD, thetaD);
            // A random direction was already drawn within the cone; leaving randomize set would
            // let PlaceParticle replace it with one from the whole sphere.
            randomize = false;
            break;
        }
        case kShapeBoxVolume:
        {
            const float hx = boxX * 0.5f, hy = boxY * 0.5f, hz = boxZ * 0.5f;
            const float r1 = R(random.Get());
            const float r2 = R(random.Get());
            const float r3 = R(random.Get());
            p = Vector3f(hx * (1.0f - r1) - hx * r1, hy * (1.0f - r2) - hy * r2, hz * (1.0f - r3) - hz * r3);
            d = Vector3f(0.0f, 0.0f, 1.0f);
            break;
        }
        case kShapeConeBaseRim:
        {
            float c, s;
            RimDirection(Theta(random.Get()), c, s);
            p = radius * Vector3f(c, s, 0.0f);
            d = Vector3f(sinA * c, sinA * s, cosA);
            if (randomDirection)
            {
                const float thetaD = Theta(random.Get());
                const float rhoD = std::sqrt(1.0f - R(random.Get()));
                d = ConeDirection(sinA, cosA, rhoD, thetaD);
            }
            randomize = false;
            break;
        }
        case kShapeConeVolume:
        {
            const float theta = Theta(random.Get());
            const float rho = std::sqrt(1.0f - R(random.Get()));
            // L is a distance along the point's own slanted cone ray, not a height. randomize
            // stays as set, so a random direction replaces d only after d has placed the point.
            const float L = length * R(random.Get());
            d = ConeDirection(sinA, cosA, rho, theta);
            p = radius * Vector3f(rho * std::cos(theta), rho * std::sin(theta), 0.0f) +
                L * NormalizeOrZero(d);
            break;
        }
        case kShapeConeSide:
        {
            float c, s;
            RimDirection(Theta(random.Get()), c, s);
            const float L = length * R(random.Get());
            d = Vector3f(sinA * c, sinA * s, cosA);
            p = radius * Vector3f(c, s, 0.0f) + L * NormalizeOrZero(d);
            break;
        }
        case kShapeDisc:
        {
            const float phi = arcR * (1.0f - R(random.Get()));
            const float r2 = R(random.Get());
            const float rho = 0.00001f * r2 + radius * (1.0f - r2);
            p = Vector3f(rho * std::cos(phi), rho * std::sin(phi), 0.0f);
            d = p;
            break;
        }
        case kShapeDiscRim:
        {
            const float phi = arcR * (1.0f - R(random.Get()));
            p = radius * Vector3f(std::cos(phi), std::sin(phi), 0.0f);
            d = p;
            break;
        }
        case kShapeLineSegment:
        {
            const float r1 = R(random.Get());
            p = Vector3f(radius * (1.0f - r1) - radius * r1, 0.0f, 0.0f);
            d = Vector3f(0.0f, 1.0f, 0.0f);
            break;
        }
        default:
            break;
        }
        PlaceParticle(emitter, emitterScale, store, i, p, d, randomize, computeAxis);
    }
}

// Only the length of the velocity already in slot i survives, as the speed along d. A d too short
// to normalize becomes zero and stops the particle.
void ShapeModule::PlaceParticle(const Matrix4x4f& emitter, const Vector3f& emitterScale, ParticleStore& store,
                                size_t i, Vector3f p, Vector3f d, bool randomize, bool computeAxis)
{
    if (randomize)
    {
        const uint32_t d1 = random.Get();
        const uint32_t d2 = random.Get();
        d = RandomUnitVector(d1, d2);
    }
    d = NormalizeOrZero(d);
    p = Vector3f(p.x * emitterScale.x, p.y * emitterScale.y, p.z * emitterScale.z);
    // The slot already holds the emitter's translation, so only the difference is added: with an
    // unrotated, unscaled emitter at x = 10 and p.x = 2 the point is 12, the offset 2, and the
    // slot goes from 10 to 12.
    const Vector3f offset = emitter.MultiplyPoint3(p) - emitter.GetPosition();
    store.positionX[i] += offset.x;
    store.positionY[i] += offset.y;
    store.positionZ[i] += offset.z;
    const float speed = Magnitude(Vector3f(store.velocityX[i], store.velocityY[i], store.velocityZ[i]));
    const Vector3f velocity = emitter.MultiplyVector3(speed * d);
    store.velocityX[i] = velocity.x;
    store.velocityY[i] = velocity.y;
    store.velocityZ[i] = velocity.z;
    if (store.usesAxisOfRotation && computeAxis)
    {
        // The cross product of local z and d. A d within about 6 degrees of the z axis leaves it
        // shorter than 0.1, so the offset is tried next and then the y axis, which keeps the
        // division away from zero.
        Vector3f a(-d.y, d.x, 0.0f);
        if (SqrMagnitude(a) <= 0.01f)
            a = Vector3f(-offset.y, offset.x, 0.0f);
        const Vector3f axis = SqrMagnitude(a) <= 0.01f ? Vector3f(0.0f, 1.0f, 0.0f) : a / Magnitude(a);
        store.axisOfRotationX[i] = axis.x;
        store.axisOfRotationY[i] = axis.y;
        store.axisOfRotationZ[i] = axis.z;
    }
}

// Starts from the shape's own box, scales it, then extends it by the range of directions times the
// distances t0 and t1. The values of min and max on entry are not read.
void ShapeModule::GetBounds(Vector3f& min, Vector3f& max, const Vector3f& emitterScale, float t0,
                            float t1) const
{
    const float r = radius;
    const float A = angle / 360.0f * 2.0f * kPi;
    const float sinA = std::sin(A);
    switch (type)
    {
    case kShapeSphereVolume:
    case kShapeSphereSurface:
        min = Vector3f(-r, -r, -r);
        max = Vector3f(r, r, r);
        break;
    case kShapeHemisphereVolume:
    case kShapeHemisphereSurface:
        min = Vector3f(-r, -r, 0.0f);
        max = Vector3f(r, r, r);
        break;
    case kShapeConeBase:
    case kShapeConeBaseRim:
        min = Vector3f(-r, -r, 0.0f);
        max = Vector3f(r, r, 0.0f);
        break;
    case kShapeBoxVolume:
        max = Vector3f(boxX * 0.5f, boxY * 0.5f, boxZ * 0.5f);
        min = -max;
        break;
    case kShapeConeVolume:
    case kShapeConeSide:
    {
        // The widest point is a rim particle moved the full length: radius 1, length 5 and angle
        // 25 give l = 1 + 5 * 0.423 = 3.11 and h = 4.53.
        const float l = r + length * sinA;
        const float h = length * std::cos(A);
        min = Vector3f(-l, -l, 0.0f);
        max = Vector3f(l, l, h);
        break;
    }
    case kShapeDisc:
    case kShapeDiscRim:
        min = Vector3f(-r, -r, -0.1f);
        max = Vector3f(r, r, 0.1f);
        break;
    case kShapeLineSegment:
        min = Vector3f(-r, -0.1f, -0.1f);
        max = Vector3f(r, 0.1f, 0.1f);
        break;
    default:
        min = meshBoundsCentre - meshBoundsExtents;
        max = meshBoundsCentre + meshBoundsExtents;
        break;
    }
    // Scaling comes before travel is added because PlaceParticle scales the point but not the
    // direction.
    min = Vector3f(min.x * emitterScale.x, min.y * emitterScale.y, min.z * emitterScale.z);
    max = Vector3f(max.x * emitterScale.x, max.y * emitterScale.y, max.z * emitterScale.z);

    Vector3f dmin(-1.0f, -1.0f, -1.0f);
    Vector3f dmax(1.0f, 1.0f, 1.0f);
    // Leaves out the cone volume and side: with random directions Start lets those two fly over
    // the whole sphere, so they need the full box of directions.
    const bool cone = type == kShapeConeBase || type == kShapeConeBaseRim;
    if (randomDirection)
    {
        if (cone)
        {
            dmin = Vector3f(-sinA, -sinA, 0.0f);
            dmax = Vector3f(sinA, sinA, 1.0f);
        }
        else
        {
            t0 = std::fabs(t0);
            t1 = std::fabs(t1);
        }
    }
    else if (type == kShapeHemisphereVolume || type == kShapeHemisphereSurface)
        dmin.z = 0.0f;
    else if (cone || type == kShapeConeVolume || type == kShapeConeSide)
    {
        // sinA also bounds the sideways part of a normalized direction from inside the cone, since
        // a smaller rho brings it closer to z.
        dmin = Vector3f(-sinA, -sinA, 0.0f);
        dmax = Vector3f(sinA, sinA, 1.0f);
    }
    else if (type == kShapeBoxVolume)
    {
        dmin = Vector3f(0.0f, 0.0f, 0.0f);
        dmax = Vector3f(0.0f, 0.0f, 1.0f);
    }
    else if (type == kShapeLineSegment)
    {
        dmin = Vector3f(0.0f, 0.0f, 0.0f);
        dmax = Vector3f(0.0f, 1.0f, 0.0f);
    }
    for (int k = 0; k < 3; ++k)
    {
        float& lo = min[k];
        float& hi = max[k];
        lo = std::min(lo, lo + dmin[k] * t1);
        hi = std::max(hi, hi + dmax[k] * t1);
        lo = std::min({lo, dmin[k] * t0, dmax[k] * t0});
        hi = std::max({hi, dmin[k] * t0, dmax[k] * t0});
    }
}

void ShapeModule::Validate()
{
    type = std::clamp(type, int32_t(kShapeSphereVolume), int32_t(kShapeFromSkinnedMeshRenderer));
    placementMode = std::clamp(placementMode, int32_t(kPlacementOnVertex), int32_t(kPlacementOnTriangle));
    // NaN takes the lower bound.
    angle = angle >= 0.0f ? std::min(angle, 90.0f) : 0.0f;
    arc = arc >= 0.0f ? std::min(arc, 360.0f) : 0.0f;
    // The floor also keeps surface points longer than the 1e-5 limit of NormalizeOrZero, so their
    // outward directions do not collapse to zero. NaN fails the test and becomes 0.01.
    radius = radius > 0.01f ? radius : 0.01f;
    for (float* size : {&length, &boxX, &boxY, &boxZ})
        *size = *size > 0.0f ? *size : 0.0f;
}
