/*
 * Turns legacy particles into quads, four vertices for each particle, written in particle order to
 * the caller's buffer. BuildLegacyUVRects cuts a texture into tiles, and ParticleUVs picks a tile
 * by the particle's age. GenerateLegacyParticleGeometry first folds two modes into others:
 * vertical billboards become horizontal ones with different axes, and sorted billboards become
 * plain ones over a sorted copy. Its loop then builds corners in world space, or for the stretched
 * modes in camera space and converts them back.
 */
#include "engine/particles/legacy/LegacyParticleGeometry.h"

#include <algorithm>
#include <cmath>

void BuildLegacyUVRects(int32_t& tilesX, int32_t& tilesY, dynamic_array<LegacyUVRect>& rects)
{
    tilesX = std::max(tilesX, 1);
    tilesY = std::max(tilesY, 1);
    const int64_t count = int64_t(tilesX) * int64_t(tilesY);
    rects.clear();
    // A single tile leaves the list empty, which ParticleUVs treats as the whole texture.
    if (count == 1)
        return;
    rects.resize_initialized(size_t(count));
    const float w = 1.0f / float(tilesX);
    const float h = 1.0f / float(tilesY);
    for (int64_t i = 0; i < count; ++i)
    {
        LegacyUVRect& r = rects[size_t(i)];
        r.u = w * float(i % tilesX);
        // Rows count down from v = 1. With 4 × 2 tiles, i = 5 is column 1 of row 1, giving u =
        // 0.25 and v = 1 - 0.5 - 0.5 = 0.
        r.v = 1.0f - h - h * float(i / tilesX);
        r.width = w;
        r.height = h;
    }
}

using namespace LegacyParticleRenderMode;

namespace
{
struct Corners
{
    // Corner k takes UV pair k in Write, so the order of the corners decides how the texture lies
    // on the quad.
    Vector3f q[4];
};

void Write(LegacyParticleVertex* out, const Corners& c, const Vector3f& normal, uint32_t color, const float uv[8])
{
    for (int k = 0; k < 4; ++k)
    {
        LegacyParticleVertex& v = out[k];
        v.position[0] = c.q[k].x, v.position[1] = c.q[k].y, v.position[2] = c.q[k].z;
        v.normal[0] = normal.x, v.normal[1] = normal.y, v.normal[2] = normal.z;
        v.color = color;
        v.uv[0] = uv[2 * k], v.uv[1] = uv[2 * k + 1];
    }
}

Vector3f Column(const Matrix4x4f& m, int c)
{
    return Vector3f(m.Get(0, c), m.Get(1, c), m.Get(2, c));
}

float Depth(const Matrix4x4f& v, const Vector3f& q)
{
    return v.Get(2, 0) * q.x + v.Get(2, 1) * q.y + v.Get(2, 2) * q.z + v.Get(2, 3);
}

// The frame of a particle's life: t = energy / start energy in [0, 1], frame = (1 - t) × total frames.
void ParticleUVs(const LegacyParticleRenderNodeData& node, const LegacyParticle& p, float uv[8])
{
    static const float kWhole[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    if (node.rectCount < 1 || node.rects == nullptr)
    {
        std::copy(kWhole, kWhole + 8, uv);
        return;
    }
    float t = p.energy / p.startEnergy;
    // Written so that a NaN, as from 0 / 0, fails the comparison and becomes 0.
    t = t >= 0.0f ? std::min(t, 1.0f) : 0.0f;
    const float f = (1.0f - t) * float(node.totalFrames);
    // The range test keeps the cast defined. Energy 3 of 4 with 8 total frames gives f = 0.25 × 8
    // = 2; the modulo below repeats the tiles when there are more frames than rects.
    const uint32_t frame = f >= 0.0f && f < 4294967040.0f ? uint32_t(f) : 0u;
    const LegacyUVRect& r = node.rects[frame % uint32_t(node.rectCount)];
    const float values[8] = {r.u, r.v + r.height, r.u + r.width, r.v + r.height, r.u + r.width, r.v, r.u, r.v};
    std::copy(values, values + 8, uv);
}
} // namespace

void GenerateLegacyParticleGeometry(LegacyParticleVertex* out, const LegacyParticleRenderNodeData& node)
{
    const Matrix4x4f identity(Matrix4x4f::kIdentity);
    const Matrix4x4f& m = node.worldSpace ? identity : node.particleToWorld;
    const Matrix4x4f& v = node.worldToCamera;
    Matrix4x4f c;
    if (!v.InvertFull(c))
        c = identity;
    // The camera's axes and position in world space. Its Z axis serves as the normal of every
    // vertex, whatever the mode.
    const Vector3f right = Column(c, 0), up = Column(c, 1), normal = Column(c, 2), origin = Column(c, 3);
    const auto limit = [&](float z) { return node.sizeFactorA * z + node.sizeFactorB; };

    int32_t mode = node.renderMode;
    Vector3f a1 = Column(m, 0), a2 = Column(m, 2);
    if (mode == VerticalBillboard)
    {
        const Vector3f f = RotateVectorByQuat(node.cameraRotation, Vector3f(0, 0, 1));
        const Vector3f g = m.MultiplyVector3(f);
        const Vector3f cross = Cross(Column(m, 1), g);
        const float length = Magnitude(cross);
        // Looking along the vertical axis leaves no sideways direction, so a1 becomes zero and the
        // quad collapses instead of dividing by almost zero.
        a1 = length > 1e-5f ? cross / length : Vector3f(0, 0, 0);
        a2 = Column(m, 1);
        mode = HorizontalBillboard;
    }
    const Matrix4x4f vm = v * m;

    const LegacyParticle* particles = node.particles;
    // Declared outside the block because particles may point into it until the loop ends.
    dynamic_array<LegacyParticle> sorted(kMemTempAlloc);
    if (mode == SortedBillboard)
    {
        struct SortKey
        {
            float key;
            int32_t index;
        };
        dynamic_array<SortKey> keys(kMemTempAlloc);
        keys.resize_uninitialized(size_t(node.particleCount));
        for (int32_t i = 0; i < node.particleCount; ++i)
        {
            const Vector3f& p = particles[i].position;
            // The translation is left out, as it would add the same amount to every key.
            keys[size_t(i)] = {vm.Get(2, 0) * p.x + vm.Get(2, 1) * p.y + vm.Get(2, 2) * p.z, i};
        }
        // Smallest camera-space z first: keys -3, -8, -5 give the particle order 1, 2, 0. Equal
        // keys may come out in either order.
        std::sort(keys.begin(), keys.end(), [](const SortKey& x, const SortKey& y) { return x.key < y.key; });
        sorted.resize_uninitialized(size_t(node.particleCount));
        for (int32_t i = 0; i < node.particleCount; ++i)
            sorted[size_t(i)] = particles[keys[size_t(i)].index];
        particles = sorted.begin();
        mode = Billboard;
    }

    for (int32_t i = 0; i < node.particleCount; ++i)
    {
        const LegacyParticle& p = particles[i];
        Corners q;
        const float s = p.size;
        if (mode == Billboard)
        {
            const Vector3f centre = m.MultiplyPoint3(p.position);
            const float h = std::min(s, limit(Depth(v, centre))) / 2.0f;
            Vector3f r = right, u = up;
            if (p.rotation != 0.0f)
            {
                const float cs = std::cos(p.rotation), sn = std::sin(p.rotation);
                // A quarter turn gives r = -up and u = right, so positive angles turn the quad's
                // top towards right.
                r = right * cs - up * sn;
                u = right * sn + up * cs;
            }
            q = {{centre - r * h + u * h, centre + r * h + u * h, centre + r * h - u * h, centre - r * h - u * h}};
        }
        else if (mode == HorizontalBillboard)
        {
            const Vector3f centre = m.MultiplyPoint3(p.position);
            if (p.rotation == 0.0f)
            {
                const float h = std::min(s, limit(Depth(v, centre) - 0.70710677f * s)) / 2.0f;
                q = {{centre - a1 * h + a2 * h, centre + a1 * h + a2 * h, centre + a1 * h - a2 * h,
                      centre - a1 * h - a2 * h}};
            }
            else
            {
                const float h = std::min(s, limit(Depth(v, centre))) / 2.0f;
                const float cs = std::cos(p.rotation), sn = std::sin(p.rotation);
                // The corners lie on the turned axes themselves, so e1 and e2 are half diagonals,
                // not half sides.
                const Vector3f e1 = (a1 * cs + a2 * sn) * h, e2 = (a2 * cs - a1 * sn) * h;
                q = {{centre + e1, centre + e2, centre - e1, centre - e2}};
            }
        }
        else if (mode == ForwardStretch || mode == Stretch)
        {
            const Vector3f dv = p.velocity - node.cameraVelocity * node.cameraVelocityScale;
            const float speed2 = SqrMagnitude(dv);
            // Makes dv * k as long as speed × velocityScale + lengthScale × size: speed 4, scales
            // 0.5 and 2, and size 1 give k = 1 and length 4. An almost still particle gets k = 0,
            // which puts p1 on p0.
            const float k = speed2 > 1e-5f ? node.velocityScale + node.lengthScale * s / std::sqrt(speed2) : 0.0f;
            const Vector3f p0 = vm.MultiplyPoint3(p.position);
            Vector3f cam[4];
            if (mode == ForwardStretch)
            {
                const Vector3f p1 = vm.MultiplyPoint3(p.position + dv * k);
                float dx = p1.x - p0.x, dy = p1.y - p0.y;
                // Without a usable direction in the camera's XY plane, X stands in so that the
                // division by length stays defined.
                if (dx * dx + dy * dy < 1e-5f)
                    dx = 1.0f, dy = 0.0f;
                const float h = std::min(s, limit(p1.z)) / 2.0f;
                const float length = std::sqrt(dx * dx + dy * dy);
                const float ex = dx * h / length, ey = dy * h / length;
                cam[0] = Vector3f(p0.x - ey, p0.y + ex, p0.z);
                cam[1] = Vector3f(p1.x - ey, p1.y + ex, p1.z);
                cam[2] = Vector3f(p1.x + ey, p1.y - ex, p1.z);
                cam[3] = Vector3f(p0.x + ey, p0.y - ex, p0.z);
            }
            else
            {
                const Vector3f p1 = vm.MultiplyPoint3(p.position - dv * k);
                const float h = std::min(s, limit(p1.z)) / 2.0f;
                // The camera is the origin of this space, so side is perpendicular to both the
                // line of sight to p0 and the streak.
                const Vector3f side = Cross(p0, p0 - p1);
                const float length = std::sqrt(side.x * side.x + side.y * side.y);
                const Vector3f e = length > 0.0f ? Vector3f(side.x * h / length, side.y * h / length, 0) : Vector3f(0, 0, 0);
                cam[0] = p0 + e, cam[1] = p1 + e, cam[2] = p1 - e, cam[3] = p0 - e;
            }
            for (int k2 = 0; k2 < 4; ++k2)
                q.q[k2] = c.MultiplyVector3(cam[k2]) + origin;
        }
        else
        {
            // No geometry of its own: a zero-area quad at the particle keeps the reserved space harmless.
            const Vector3f centre = m.MultiplyPoint3(p.position);
            q = {{centre, centre, centre, centre}};
        }
        float uv[8];
        ParticleUVs(node, p, uv);
        Write(out + 4 * i, q, normal, p.color, uv);
    }
}
