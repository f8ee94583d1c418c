/*
 * Turns the live particles of a store into billboard quads, four vertices each, ready for drawing
 * with a shared index pattern. FillRenderParams gathers camera and system state, and
 * CompleteRenderParams then derives from it the matrices, axes, sheet tiling and normal factors
 * that the generators read. RenderModulePass puts each particle's drawn color, size and sheet
 * frame into a ParticleRenderSnapshot, which must be allocated first. GenerateBillboardVertices
 * picks a generator by render mode; each reads store, snapshot and params by the same particle
 * index and writes through WriteQuad. The store itself is never changed.
 */
#include "engine/particles/rendering/ParticleGeometry.h"

#include "engine/camera/Camera.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kHalfSqrt2 = 0.70710677f;
constexpr float kLargestFloat = 3.4028235e38f;
constexpr float kSmallestNormalFloat = 1.1754944e-38f;

// Rounds up to a multiple of four by adding 3 and clearing the two low bits: 5 becomes 8, while 8
// and 0 stay as they are.
size_t RoundUp4(size_t n)
{
    return (n + 3) & ~size_t(3);
}

// Tests the bit pattern: an exponent with all its bits set means infinity or NaN, so no float
// comparison is involved.
bool IsFiniteBits(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return (bits & 0x7F800000u) != 0x7F800000u;
}

// The rotation part of a matrix applied to a vector.
Vector3f Rotate(const Matrix4x4f& m, const Vector3f& v)
{
    return m.MultiplyVector3(v);
}

// m's upper 3x3 times diag(x, z, y): the y and z scale components exchanged, as the quads take them.
Matrix4x4f RotationTimesSwappedScale(const Matrix4x4f& m, const Vector3f& scale)
{
    Matrix4x4f out = m;
    out.SetPosition(Vector3f(0, 0, 0));
    out[15] = 1.0f;
    for (int r = 0; r < 3; ++r)
    {
        // Each factor scales a whole column, so a scale of (2, 3, 4) multiplies the columns by 2,
        // 4 and 3.
        out.Get(r, 0) *= scale.x;
        out.Get(r, 1) *= scale.z;
        out.Get(r, 2) *= scale.y;
    }
    return out;
}

// Drops the translation and the bottom row but leaves the upper 3x3 as it is, so a scale held
// there would stay.
Matrix4x4f RotationOnly(const Matrix4x4f& m)
{
    Matrix4x4f out = m;
    out.SetPosition(Vector3f(0, 0, 0));
    out.Get(3, 0) = out.Get(3, 1) = out.Get(3, 2) = 0.0f;
    out[15] = 1.0f;
    return out;
}

void Store3(float out[3], const Vector3f& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// The uv of the four corners and the next frame's, with the blend, for one particle.
struct SheetCorners
{
    // The defaults show the whole texture, with corners in the order top left, top right, bottom
    // right, bottom left. The generators must emit their corners in the order that matches this.
    float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    float next[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    float blend = 0.0f;
};

// Frames run left to right and then down from the top row, while v grows upwards, hence the
// subtraction from 1. With 4 by 2 tiles, frame 5 is column 1 of row 1: u from 0.25 to 0.5, v from
// 0 to 0.5. The frame number is not wrapped here: frame 8 gives v from -0.5 to 0, which reads the
// first frame again where the texture repeats.
void FrameRect(const ParticleRenderParams& params, uint32_t n, float rect[4][2])
{
    const uint32_t tilesX = params.sheetPacked & 0x3FFFu;
    // A tile count of zero must not reach the integer modulo and division, which are undefined for
    // it.
    const float uLeft = tilesX == 0 ? float(n) : float(n % tilesX) * params.sheetTileU;
    const float row = tilesX == 0 ? 0.0f : params.sheetTileV * float(n / tilesX);
    const float vBottom = (1.0f - params.sheetTileV) - row;
    const float uRight = uLeft + params.sheetTileU;
    const float vTop = vBottom + params.sheetTileV;
    const float corners[4][2] = {{uLeft, vTop}, {uRight, vTop}, {uRight, vBottom}, {uLeft, vBottom}};
    std::memcpy(rect, corners, sizeof(corners));
}

SheetCorners ComputeSheet(const ParticleRenderParams& params, const ParticleRenderSnapshot& snapshot, size_t i)
{
    SheetCorners sheet;
    // The top four bits of sheetPacked say which uv channels take the sheet. Bit 0 moves the main
    // uv and bit 1 the next frame's uv; with none set, or without frames in the snapshot, both
    // stay on the whole texture.
    const uint32_t mask = params.sheetPacked >> 28;
    if (mask == 0 || snapshot.sheetFrame == nullptr)
        return sheet;
    // The snapshot holds the frame as a fraction of the whole sheet: 0.3 on a sheet of 8 frames
    // gives 2.4, and with frame index 2 the blend towards the next frame is 0.4.
    const float f = snapshot.sheetFrame[i] * params.sheetFrameCount;
    const uint32_t n = SheetFrameIndex(f);
    if (mask & 1u)
        FrameRect(params, n, sheet.uv);
    if (mask & 2u)
        FrameRect(params, n + 1, sheet.next);
    sheet.blend = f - float(n);
    return sheet;
}

// A zero vector stays zero instead of being divided by its length, which happens for quads whose
// corners fall together.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f(0, 0, 0);
}

// Writes one quad from its four world corners and the corner directions n0, n1 that spread the normals.
void WriteQuad(ParticleBillboardVertex* out, const Vector3f corners[4], const Vector3f& n0, const Vector3f& n1,
               const ParticleRenderParams& params, ColorRGBA32 color, const SheetCorners& sheet, float rotation)
{
    // The last two normals lean opposite to the first two, which fits corners 2 and 3 lying across
    // the quad from 0 and 1. The sum with normalFacing is stored without being normalized.
    const Vector3f spread[4] = {n0 * params.normalSpread, n1 * params.normalSpread, n0 * -params.normalSpread,
                                n1 * -params.normalSpread};
    for (int k = 0; k < 4; ++k)
    {
        ParticleBillboardVertex& v = out[k];
        Store3(v.position, corners[k]);
        Store3(v.normal, params.normalFacing + spread[k]);
        v.color = color;
        v.uv[0] = sheet.uv[k][0];
        v.uv[1] = sheet.uv[k][1];
        // The tangent slot carries no tangent here: it holds the next frame's uv, the blend
        // between the frames and the particle's rotation.
        v.tangent[0] = sheet.next[k][0];
        v.tangent[1] = sheet.next[k][1];
        v.tangent[2] = sheet.blend;
        v.tangent[3] = rotation;
    }
}

float Rotation3(const ParticleStore& store, size_t i, int axis)
{
    if (axis == 2)
        return store.rotationZ[i];
    // The x and y angles are read just for stores with 3D rotation; otherwise they count as 0.
    if (!store.uses3DRotation)
        return 0.0f;
    return axis == 0 ? store.rotationX[i] : store.rotationY[i];
}

// The quad's own rotation: the Euler rotation of the negated angles, or the turn by -r about z.
Matrix4x4f ParticleRotation(const ParticleStore& store, size_t i)
{
    Matrix4x4f m;
    if (store.uses3DRotation)
        QuaternionToMatrix(EulerToQuaternion(Vector3f(-Rotation3(store, i, 0), -Rotation3(store, i, 1),
                                                      -Rotation3(store, i, 2))),
                           m);
    else
        QuaternionToMatrix(AxisAngleToQuaternion(Vector3f(0, 0, 1), -store.rotationZ[i]), m);
    return m;
}

// One particle as every billboard mode starts from it: its store and world positions, its drawn sizes and
// the corner scale of the size limits.
struct BillboardParticle
{
    Vector3f local;
    Vector3f world;
    float sizeX;
    float sizeY;
    float scale;
};

BillboardParticle ReadParticle(const ParticleRenderParams& params, const ParticleStore& store,
                               const ParticleRenderSnapshot& snapshot, size_t i)
{
    BillboardParticle b;
    b.local = Vector3f(store.positionX[i], store.positionY[i], store.positionZ[i]);
    b.world = params.particleToWorld.MultiplyPoint3(b.local);
    b.sizeX = snapshot.sizeX[i];
    b.sizeY = snapshot.sizeY[i];
    // The scale is taken from the store position, not the world one, because depthPlane already
    // includes the particle-to-world step.
    b.scale = ClampedCornerScale(params, b.local, b.sizeX, b.sizeY);
    return b;
}

void GenerateViewBillboards(const ParticleRenderParams& params, const ParticleRendererSettings& settings,
                            const ParticleStore& store, const ParticleRenderSnapshot& snapshot,
                            ParticleBillboardVertex* out)
{
    // Alignments other than view and local keep the identity, so those quads lie along the world
    // axes.
    Matrix4x4f align(Matrix4x4f::kIdentity);
    if (settings.renderAlignment == kParticleAlignView)
        align = RotationOnly(params.viewToWorld);
    else if (settings.renderAlignment == kParticleAlignLocal)
        align = params.systemRotation;
    const Matrix4x4f scaled = RotationTimesSwappedScale(align, params.systemScale);
    const Vector3f pivot = settings.pivot;
    // The short path below can draw nothing but centered squares turned about z. A pivot longer
    // than about 0.003, separate sizes per axis or 3D rotation needs the full corner rectangle.
    const bool general = SqrMagnitude(pivot) > 1e-5f || store.uses3DSize || store.uses3DRotation;
    const size_t count = store.array_size();
    // With one rotation for all the quad matrix is made once, from the first particle.
    Matrix4x4f uniform = scaled;
    // The count is tested because the shared matrix reads particle 0, which an empty store does
    // not have.
    if (general && params.uniformRotation && count != 0)
        uniform *= ParticleRotation(store, 0);
    for (size_t i = 0; i < count; ++i)
    {
        const BillboardParticle b = ReadParticle(params, store, snapshot, i);
        const Vector3f& P = b.world;
        const float sx = b.sizeX, sy = b.sizeY, s = b.scale;
        Vector3f corners[4];
        if (general)
        {
            Matrix4x4f m = uniform;
            if (!params.uniformRotation)
            {
                m = scaled;
                m *= ParticleRotation(store, i);
            }
            // The pivot counts in particle sizes and s is half the quad in the same unit. With
            // size 2, pivot.x 0.5 and s 0.5 the edges are at 0 and 2, so the particle position
            // sits on the left edge. The pivot's z is measured in sizeX as well.
            const float xl = sx * (pivot.x - s), xr = sx * (pivot.x + s);
            const float yt = sy * (pivot.y + s), yb = sy * (pivot.y - s);
            const float z = sx * pivot.z;
            corners[0] = P + m.MultiplyVector3(Vector3f(xl, yt, z));
            corners[1] = P + m.MultiplyVector3(Vector3f(xr, yt, z));
            corners[2] = P + m.MultiplyVector3(Vector3f(xr, yb, z));
            corners[3] = P + m.MultiplyVector3(Vector3f(xl, yb, z));
        }
        else
        {
            // The corners (-h, h) and (h, h) turned by -r, written out; this is the same turn
            // ParticleRotation makes without 3D angles. At r = 0 and h = 1 they are (-1, 1) and
            // (1, 1), and the other two corners are their negatives.
            const float c = std::cos(store.rotationZ[i]), n = std::sin(store.rotationZ[i]);
            const float h = sx * s;
            const Vector3f d1 = scaled.MultiplyVector3(Vector3f(h * n - h * c, h * n + h * c, 0.0f));
            const Vector3f d2 = scaled.MultiplyVector3(Vector3f(h * n + h * c, h * c - h * n, 0.0f));
            corners[0] = P + d1;
            corners[1] = P + d2;
            corners[2] = P - d1;
            corners[3] = P - d2;
        }
        // Without a spread the corner directions add nothing to the normals: their lengths are not taken.
        const bool spread = params.normalSpread != 0.0f;
        WriteQuad(out + 4 * i, corners, spread ? NormalizeOrZero(corners[0] - P) : Vector3f(0, 0, 0),
                  spread ? NormalizeOrZero(corners[1] - P) : Vector3f(0, 0, 0), params,
                  snapshot.colors[i], ComputeSheet(params, snapshot, i), store.rotationZ[i]);
    }
}

void GenerateStretchedBillboards(const ParticleRenderParams& params, const ParticleRendererSettings& settings,
                                 const ParticleStore& store, const ParticleRenderSnapshot& snapshot,
                                 ParticleBillboardVertex* out)
{
    const Matrix4x4f widthToWorld = RotationTimesSwappedScale(params.viewToWorld, params.systemScale);
    const size_t count = store.array_size();
    for (size_t i = 0; i < count; ++i)
    {
        const BillboardParticle b = ReadParticle(params, store, snapshot, i);
        const Vector3f& P = b.world;
        const float sx = b.sizeX, sy = b.sizeY, s = b.scale;
        const Vector3f velocity(store.velocityX[i] + store.animatedVelocityX[i],
                                store.velocityY[i] + store.animatedVelocityY[i],
                                store.velocityZ[i] + store.animatedVelocityZ[i]);
        // Both terms are in view space, since CompleteRenderParams has already turned the camera
        // velocity into it.
        const Vector3f v = params.particleToView.MultiplyVector3(velocity) -
                           params.cameraVelocity * settings.cameraVelocityScale;
        const float speedSq = SqrMagnitude(v);
        // Below this squared speed the direction is taken as zero, which keeps the divisions by
        // speed here and in k away from zero.
        const bool moving = speedSq > 1e-5f;
        const float speed = std::sqrt(speedSq);
        const Vector3f dir = moving ? v / speed : Vector3f(0, 0, 0);
        const Vector3f c = params.worldToView.MultiplyPoint3(P);
        Vector3f head = c + dir * (sy * settings.pivot.y);
        // Multiplying v by k gives a length of speed times velocityScale plus sizeY times
        // lengthScale. With speed 4, velocityScale 0.1, lengthScale 2 and sizeY 1, k is 0.6 and
        // the streak is 2.4 long: 0.4 from speed and 2 from size.
        const float k = settings.velocityScale + settings.lengthScale * sy * (moving ? 1.0f / speed : 0.0f);
        Vector3f tail = head - v * k;
        // The x and y of the cross product of tail and head, both measured from the eye. The width
        // therefore runs across the streak as the camera sees it and has no depth component.
        float wx = head.z * tail.y - head.y * tail.z;
        float wy = head.x * tail.z - head.z * tail.x;
        const float wl = std::sqrt(wx * wx + wy * wy);
        // The product vanishes when head and tail coincide or line up with the eye. The width then
        // stays zero and the quad collapses instead of dividing by zero.
        if (wl > 0.0f)
        {
            wx /= wl;
            wy /= wl;
        }
        const Vector3f W(sx * s * wx, sx * s * wy, 0.0f);
        head = head + W * (sx * settings.pivot.x);
        tail = tail + W * (sx * settings.pivot.x);
        const Vector3f H = params.viewToWorld.MultiplyPoint3(head);
        const Vector3f T = params.viewToWorld.MultiplyPoint3(tail);
        // The system scale enters through the width alone; head and tail go back to world space
        // without it.
        const Vector3f Ww = widthToWorld.MultiplyVector3(W);
        // Following the uv order, u runs from 0 at the head to 1 at the tail and v runs across the
        // streak. The particle's rotation is passed on in the vertex but does not turn the quad.
        const Vector3f corners[4] = {H + Ww, T + Ww, T - Ww, H - Ww};
        const Vector3f n = NormalizeOrZero(Ww);
        // Vertices 0 and 1 lean one way across the streak, 2 and 3 the other.
        WriteQuad(out + 4 * i, corners, n, n, params, snapshot.colors[i], ComputeSheet(params, snapshot, i),
                  store.rotationZ[i]);
    }
}

void GenerateFlatBillboards(const ParticleRenderParams& params, const ParticleRendererSettings& settings,
                            const ParticleStore& store, const ParticleRenderSnapshot& snapshot,
                            ParticleBillboardVertex* out)
{
    // The two axes are held in view space, so this matrix both brings the corners back to world
    // space and applies the system scale.
    const Matrix4x4f m = RotationTimesSwappedScale(params.viewToWorld, params.systemScale);
    const Vector3f right = params.axisRight, up = params.axisUp;
    const Vector3f normal = NormalizeOrZero(Cross(right, up));
    const Vector3f pivot = settings.pivot;
    // 3D rotation does not matter here: flat quads turn by the z angle alone, within the plane of
    // the two axes.
    const bool general = SqrMagnitude(pivot) > 1e-5f || store.uses3DSize;
    const size_t count = store.array_size();
    for (size_t i = 0; i < count; ++i)
    {
        const BillboardParticle b = ReadParticle(params, store, snapshot, i);
        const Vector3f& P = b.world;
        const float sx = b.sizeX, sy = b.sizeY, s = b.scale;
        const float r = store.rotationZ[i];
        Vector3f corners[4];
        Vector3f e1, e2;
        if (general)
        {
            // The corner rectangle turned by r in the plane of the two axes, at the same 1/sqrt(2) scale as
            // the square below, and moved along the plane's normal by the pivot's z.
            const float c = std::cos(r) * kHalfSqrt2, n = std::sin(r) * kHalfSqrt2;
            const float xl = sx * (pivot.x - s), xr = sx * (pivot.x + s);
            const float yt = sy * (pivot.y + s), yb = sy * (pivot.y - s);
            const float xs[4] = {xr, xl, xl, xr};
            const float ys[4] = {yt, yt, yb, yb};
            for (int k = 0; k < 4; ++k)
            {
                const Vector3f e = right * (xs[k] * c - ys[k] * n) + up * (xs[k] * n + ys[k] * c) +
                                   normal * (sx * pivot.z);
                corners[k] = P + m.MultiplyVector3(e);
            }
            e1 = corners[0] - P;
            e2 = corners[1] - P;
        }
        else
        {
            // Adding 45 degrees points the vector at a corner, so sizeX times s is the half
            // diagonal rather than the half side. At r = 0 and a product of 1, e1 is 0.707 along
            // both axes, and e2 is the same vector turned by a quarter.
            const float a = sx * s * std::cos(r + 0.7853981f);
            const float b = sx * s * std::sin(r + 0.7853981f);
            e1 = m.MultiplyVector3(right * a + up * b);
            e2 = m.MultiplyVector3(up * a - right * b);
            corners[0] = P + e1;
            corners[1] = P + e2;
            corners[2] = P - e1;
            corners[3] = P - e2;
        }
        const bool spread = params.normalSpread != 0.0f;
        WriteQuad(out + 4 * i, corners, spread ? NormalizeOrZero(e1) : Vector3f(0, 0, 0),
                  spread ? NormalizeOrZero(e2) : Vector3f(0, 0, 0), params, snapshot.colors[i],
                  ComputeSheet(params, snapshot, i), r);
    }
}
} // namespace

// All arrays share one block: colors first, then sizes, then sheet frames. The block pointer is
// overwritten, so a block already held has to go through Free first.
void ParticleRenderSnapshot::Allocate(size_t particleCount, bool sizes3D, bool sheet)
{
    count = particleCount;
    // Each array takes a multiple of four elements, so every float array starts a multiple of 16
    // bytes after the previous one. At least four elements are reserved even for no particles.
    // Five particles with 3D sizes and a sheet take 8 colors and 32 floats.
    const size_t n = RoundUp4(std::max<size_t>(particleCount, 1));
    const size_t floats = n * ((sizes3D ? 3 : 1) + (sheet ? 1 : 0));
    block = TORVO_MALLOC_ALIGNED(kMemTempJobAlloc, n * sizeof(ColorRGBA32) + floats * sizeof(float), 16);
    colors = static_cast<ColorRGBA32*>(block);
    float* cursor = reinterpret_cast<float*>(colors + n);
    sizeX = cursor;
    cursor += n;
    // Without 3D sizes the three pointers name the same array, so a write through one shows in
    // all. RenderModulePass recognizes this case by comparing the pointers.
    sizeY = sizeZ = sizeX;
    if (sizes3D)
    {
        sizeY = cursor;
        sizeZ = cursor + n;
        cursor += 2 * n;
    }
    sheetFrame = sheet ? cursor : nullptr;
}

// Clearing the pointers makes a second call harmless. The count keeps its old value, so the
// snapshot must not be filled again before the next Allocate.
void ParticleRenderSnapshot::Free()
{
    if (block != nullptr)
        TORVO_FREE(kMemTempJobAlloc, block);
    block = nullptr;
    colors = nullptr;
    sizeX = sizeY = sizeZ = sheetFrame = nullptr;
}

void RenderModulePass(ParticleRenderModules& modules, const ParticleStore& store, ParticleRenderSnapshot& snapshot)
{
    // The smaller of the two counts bounds the copies, so they neither read past the store nor
    // write past the snapshot.
    const size_t count = std::min(store.array_size(), snapshot.count);
    std::copy(store.color.begin(), store.color.begin() + count, snapshot.colors);
    std::copy(store.sizeX.begin(), store.sizeX.begin() + count, snapshot.sizeX);
    // If sizeY shared its array with sizeX, this copy would overwrite the widths just stored.
    if (snapshot.sizeY != snapshot.sizeX && store.uses3DSize)
    {
        std::copy(store.sizeY.begin(), store.sizeY.begin() + count, snapshot.sizeY);
        std::copy(store.sizeZ.begin(), store.sizeZ.begin() + count, snapshot.sizeZ);
    }
    // The modules work on the copies made above, so those have to come first. The by-speed modules
    // follow and receive the arrays the plain color and size modules were given.
    if (modules.color.enabled)
        modules.color.Apply(store, snapshot.colors);
    if (modules.colorBySpeed.enabled)
        modules.colorBySpeed.Apply(store, snapshot.colors);
    if (modules.size.enabled)
        modules.size.ApplySize(store, snapshot.sizeX, snapshot.sizeY, snapshot.sizeZ);
    if (modules.sizeBySpeed.enabled)
        modules.sizeBySpeed.ApplySize(store, snapshot.sizeX, snapshot.sizeY, snapshot.sizeZ);
    if (modules.uv.enabled && snapshot.sheetFrame != nullptr)
        modules.uv.ComputeSheetFrames(store, snapshot.sheetFrame);
}

// Expresses the size limits as a factor per depth plus a constant, so ClampedCornerScale needs no
// branch on the projection. An orthographic camera sets the constants and zeroes the factors; a
// perspective one does the opposite.
void ComputeParticleSizeLimits(const ParticleRendererSettings& settings, bool orthographic, float viewWidth,
                               float farClip, ParticleRenderParams& params)
{
    float minFactor, maxFactor;
    if (orthographic)
    {
        params.minSizePerDepth = params.maxSizePerDepth = 0.0f;
        minFactor = params.minSizeOrtho = settings.minParticleSize * viewWidth;
        maxFactor = params.maxSizeOrtho = settings.maxParticleSize * viewWidth;
        if (!IsFiniteBits(minFactor))
            params.minSizeOrtho = kLargestFloat;
        if (!IsFiniteBits(maxFactor))
            params.maxSizeOrtho = kSmallestNormalFloat;
        return;
    }
    params.minSizeOrtho = params.maxSizeOrtho = 0.0f;
    // Depths ahead of the camera are negative, so the minus sign makes the limits positive there.
    // At the far plane the limit is the particle size setting times viewWidth, and it shrinks in
    // proportion nearer the camera: with width 1000, far 1000 and a setting of 0.5, depth -10
    // allows a size of 5.
    minFactor = params.minSizePerDepth = settings.minParticleSize * -viewWidth / farClip;
    maxFactor = params.maxSizePerDepth = settings.maxParticleSize * -viewWidth / farClip;
    if (!IsFiniteBits(minFactor))
        params.minSizePerDepth = kLargestFloat;
    if (!IsFiniteBits(maxFactor))
        params.maxSizePerDepth = kSmallestNormalFloat;
}

float ClampedCornerScale(const ParticleRenderParams& params, const Vector3f& p, float sizeX, float sizeY)
{
    const float* plane = params.depthPlane;
    const float depth = plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
    const float m = std::max(sizeX, sizeY);
    // Written as a negation so that a NaN in m also leaves here. A size of zero would otherwise be
    // a divisor below, and 0.5 is the scale of an unlimited quad.
    if (!(m > 0.0f))
        return 0.5f;
    const float minLimit = params.minSizePerDepth * depth + params.minSizeOrtho;
    // A negative minimum, as a perspective camera gives for particles behind it when the minimum
    // size is above zero, collapses the quad to nothing.
    float half = minLimit >= 0.0f ? std::max(m, minLimit) * 0.5f : 0.0f;
    const float maxLimit = params.maxSizePerDepth * depth + params.maxSizeOrtho;
    // The maximum is applied last and so wins over a larger minimum. A negative maximum is
    // ignored.
    if (maxLimit >= 0.0f && maxLimit * 0.5f < half)
        half = maxLimit * 0.5f;
    // The limited half size is divided by the larger side, and callers multiply both sides by the
    // result, which keeps the proportions. A size of 8 by 4 with a maximum of 5 gives 2.5 / 8 =
    // 0.3125, so the quad is drawn with half sides 2.5 and 1.25.
    return half / m;
}

// First of the two setup steps. It also needs CompleteRenderParams before the params can be used,
// since the view-space velocity, the depth plane and the tile sizes are not made here.
void FillRenderParams(const ParticleRendererSettings& settings, const ParticleSystem& system, Camera& camera,
                      const Matrix4x4f& worldToView, float viewWidth, ParticleRenderParams& params)
{
    Matrix4x4f localToWorld;
    float emitterScale[3], simulationScale[3];
    system.ComputeEmitterMatrix(localToWorld, emitterScale, simulationScale);
    const bool local = system.GetModules().settings.moveWithTransform;
    params.worldToView = worldToView;
    // Particles that move with the transform are stored in emitter space and need its matrix; the
    // others are already in world space.
    params.particleToWorld = local ? localToWorld : Matrix4x4f(Matrix4x4f::kIdentity);
    params.systemRotation = Matrix4x4f(Matrix4x4f::kIdentity);
    if (const Transform* transform = system.GetGameObject().QueryComponent<Transform>())
        QuaternionToMatrix(transform->GetRotation(), params.systemRotation);
    params.cameraVelocity = camera.GetVelocity();
    params.systemScale = Vector3f(simulationScale[0], simulationScale[1], simulationScale[2]);
    int32_t tilesX = 1, tilesY = 1;
    system.GetUVTiles(tilesX, tilesY);
    // Packs the column count into bits 0 to 13 and the row count into bits 14 to 27, and keeps the
    // channel bits at the top. 4 by 2 tiles pack to 4 + 32768 = 32772.
    params.sheetPacked = (params.sheetPacked & 0xF0000000u) | (uint32_t(tilesX) & 0x3FFFu) |
                         ((uint32_t(tilesY) & 0x3FFFu) << 14);
    params.simulateLocal = local;
    ComputeParticleSizeLimits(settings, camera.GetOrthographic(), viewWidth, camera.GetFar(), params);
}

// Tells whether one rotation matrix can serve all particles. Start curves that are not constant
// and active rotation modules settle it without reading a particle; otherwise every angle must
// equal particle 0's exactly. A store with no particle or one passes the comparison.
bool ParticleRotationsUniform(const ParticleRenderModules& modules, const ParticleStore& store)
{
    const InitialModule& initial = modules.initial;
    const auto constant = [](const MinMaxCurve& curve) { return curve.minMaxState == kMinMaxScalar; };
    if (initial.enabled &&
        (!constant(initial.startRotation) ||
         (initial.rotation3D && (!constant(initial.startRotationX) || !constant(initial.startRotationY)))))
        return false;
    if (modules.rotation.enabled || modules.rotationBySpeed.enabled)
        return false;
    const size_t count = store.array_size();
    for (size_t i = 1; i < count; ++i)
    {
        if (store.rotationZ[i] != store.rotationZ[0])
            return false;
        if (store.uses3DRotation &&
            (store.rotationX[i] != store.rotationX[0] || store.rotationY[i] != store.rotationY[0]))
            return false;
    }
    return true;
}

// Second setup step, to be run once after each FillRenderParams: it turns cameraVelocity in place,
// so a repeat would rotate it again.
void CompleteRenderParams(const ParticleRendererSettings& settings, uint32_t uvChannelMask, bool hasSheetFrames,
                          ParticleRenderParams& params)
{
    // The product applies particleToWorld first and worldToView second.
    params.particleToView = params.worldToView;
    params.particleToView *= params.particleToWorld;
    params.worldToView.InvertGeneral3D(params.viewToWorld);
    params.cameraVelocity = Rotate(params.worldToView, params.cameraVelocity);
    // The third row of the matrix gives the view depth of a store position with one dot product.
    for (int c = 0; c < 4; ++c)
        params.depthPlane[c] = params.particleToView.Get(2, c);

    const uint32_t tilesX = params.sheetPacked & 0x3FFFu;
    const uint32_t tilesY = (params.sheetPacked >> 14) & 0x3FFFu;
    // With 4 by 2 tiles these come to 8 frames, each 0.25 wide and 0.5 high.
    params.sheetFrameCount = float(tilesX * tilesY);
    params.sheetTileU = 1.0f / float(tilesX);
    params.sheetTileV = 1.0f / float(tilesY);
    // The channel bits are cleared before they are set, so without sheet frames none remain from
    // earlier and ComputeSheet returns the whole texture.
    params.sheetPacked &= 0x0FFFFFFFu;
    if (hasSheetFrames)
        params.sheetPacked |= (uvChannelMask & 0xFu) << 28;

    const Matrix4x4f& R = params.worldToView;
    if (settings.renderMode == kParticleRenderVerticalBillboard)
    {
        params.axisUp = Rotate(R, Vector3f(0, 1, 0));
        const Vector3f forward(R.Get(0, 2), R.Get(1, 2), R.Get(2, 2));
        const Vector3f across = Cross(Vector3f(0, 1, 0), forward);
        // When the two directions are nearly parallel the right axis becomes zero rather than the
        // result of dividing by almost nothing, and the quads lose their width.
        const float length = Magnitude(across);
        params.axisRight = Rotate(R, length > 1e-5f ? across / length : Vector3f(0, 0, 0));
    }
    else
    {
        // World -x and world +z, turned into view space. Their cross product is world +y, so
        // horizontal billboards face up.
        params.axisRight = Rotate(R, Vector3f(-1, 0, 0));
        params.axisUp = Rotate(R, Vector3f(0, 0, 1));
    }

    // normalDirection blends the normals from leaning fully outwards at 0 to fully along the
    // facing at 1. At 0.5 the angle is 45 degrees: the facing part is 0.707 and the spread 0.707,
    // or 0.5 for plain billboards with their extra factor.
    const float a = settings.normalDirection * 90.0f * kDegreesToRadians;
    params.normalSpread = std::cos(a) * (settings.renderMode == kParticleRenderBillboard ? kHalfSqrt2 : 1.0f);
    // Normals straight along the facing (direction 1): the cosine of the right angle comes out near 4e-8,
    // not 0; it is none.
    if (std::fabs(params.normalSpread) < 1e-6f)
        params.normalSpread = 0.0f;
    // In view space +z points back at the viewer, which is the facing of the modes that turn to
    // the camera.
    Vector3f facing(0, 0, 1);
    if (settings.renderMode == kParticleRenderHorizontalBillboard ||
        settings.renderMode == kParticleRenderVerticalBillboard)
    {
        const Vector3f cross = Cross(params.axisRight, params.axisUp);
        const float length = Magnitude(cross);
        facing = Rotate(R, length > 1e-5f ? cross / length : Vector3f(0, 0, 0));
    }
    params.normalFacing = Rotate(params.viewToWorld, facing * std::sin(a));
}

void GenerateBillboardVertices(const ParticleRenderParams& params, const ParticleRendererSettings& settings,
                               const ParticleStore& store, const ParticleRenderSnapshot& snapshot,
                               ParticleBillboardVertex* out)
{
    // Particle i fills vertices 4i to 4i + 3, so the output needs room for four vertices for each
    // particle in the store.
    switch (settings.renderMode)
    {
    case kParticleRenderBillboard:
        GenerateViewBillboards(params, settings, store, snapshot, out);
        break;
    case kParticleRenderStretch:
        GenerateStretchedBillboards(params, settings, store, snapshot, out);
        break;
    case kParticleRenderHorizontalBillboard:
    case kParticleRenderVerticalBillboard:
        GenerateFlatBillboards(params, settings, store, snapshot, out);
        break;
    default:
        // Outside the billboard modes the range stays reserved; it is cleared, and the draw skips it.
        std::memset(static_cast<void*>(out), 0, store.array_size() * kParticleBytesPerParticle);
        break;
    }
}

// Two triangles per quad, 0 1 2 and 0 2 3, both starting at the first corner; quad 1 gets 4 5 6 4
// 6 7. The pattern depends on nothing but the quad number, so any run of quads can use it. Indices
// have 16 bits, so at most 16384 quads fit: the last one ends at 65535, and further ones would
// wrap to 0.
void WriteSharedQuadIndices(uint16_t* out, uint32_t quads)
{
    for (uint32_t k = 0; k < quads; ++k)
    {
        const uint16_t b = uint16_t(4 * k);
        uint16_t* q = out + 6 * k;
        q[0] = b;
        q[1] = uint16_t(b + 1);
        q[2] = uint16_t(b + 2);
        q[3] = b;
        q[4] = uint16_t(b + 2);
        q[5] = uint16_t(b + 3);
    }
}
