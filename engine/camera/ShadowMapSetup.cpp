/*
 * Sizes shadow maps, builds the matrices that render and sample them, and works out which cascades
 * each caster is drawn into. CalculateShadowMapLayout takes a wanted size and joins the format
 * choice with the memory budget, halving the map until it fits. For directional lights,
 * CalculateDirectionalCascade turns a pair of split fractions into light matrices and a culling
 * record, and CalculateCascadeCasterMasks reads those records, so the cascades have to be built
 * first. Each worldToShadow matrix covers a full 0 to 1 square until TileShadowCascadeMatrices
 * squeezes it into its part of the map, a step that must run once. The one value kept between
 * calls is the flag for the memory warning.
 */
#include "engine/camera/ShadowMapSetup.h"

#include "engine/core/math/MathUtility.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "engine/camera/QualitySettings.h"
#include "engine/camera/ShadowCulling.h"
#include "engine/core/math/Intersection.h"
#include "engine/core/utilities/Logging.h"

namespace
{
// Multiplies the longer viewport side, before rounding to a power of two and before the resolution
// shift.
constexpr float kDirectionalViewportFactor = 3.8f;
// Bytes per texel of a depth shadow map.
constexpr int64_t kShadowMapTexelBytes = 4;
// Entries past the last cascade grow by this factor.
constexpr float kUnusedSplitGrowth = 1.01f;
// A point light's faces reach a little past its range.
constexpr float kPointFarScale = 1.01f;

// Right, up and back of each cube face.
struct CubeFaceAxes
{
    Vector3f right, up, back;
};
// The view direction is the negated back axis, so the faces run +X, -X, +Y, -Y, +Z, -Z. The order
// is the face index in PointShadowFaces.
constexpr CubeFaceAxes kCubeFaces[6] = {
    {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)},
    {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},
    {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)},
};

// Atomic, so that the warning is logged once per process even if several threads compute a budget
// together.
std::atomic<bool> s_WarnedNoShadowMemory{false};

// size = minimum when F is below it, else F capped at the limit.
int32_t ClampShadowSize(int32_t f, int32_t minimum, int32_t limit)
{
    // The minimum wins over the limit, so a size shifted down to 0 still gives a usable map.
    if (f < minimum)
        return minimum;
    return std::min(f, limit);
}
} // namespace

// A light's own level overrides the quality level; -1 means the light has none. Without quality
// settings the level is 0.
int32_t GetShadowResolutionLevel(const SharedLightData& light)
{
    if (light.m_ShadowResolution != -1)
        return light.m_ShadowResolution;
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().shadowResolution : 0;
}

// A custom resolution of 1 or more is rounded up to a power of two and ignores the resolution
// shift, but the type's limit still caps it. Without one, the size follows the viewport and each
// shift step halves it.
int32_t CalculateShadowMapSize(const ShadowMapSizeInput& input)
{
    const bool highMemory = input.videoMemoryMB >= kShadowMapHighMemoryMB;
    const int32_t c = input.customResolution;
    const int32_t s = std::max(input.resolutionShift, 0);
    // The rect is a fraction of the viewport: 2048 x 1024 with a rect of 0.5 x 0.75 gives
    // max(1024, 768) = 1024 pixels.
    const float onScreen =
        std::max(input.viewportWidth * input.rectWidth, input.viewportHeight * input.rectHeight);
    switch (input.type)
    {
    case kLightSpot:
    {
        // An on-screen size of 1024 doubles to 2048, and a shift of 1 then gives 1024.
        const int32_t f = c >= 1 ? PowerOfTwoAtLeast(c)
                                 : PowerOfTwoAtLeast(static_cast<int32_t>(2.0f * onScreen)) >> s;
        const int32_t limit = std::min(highMemory ? 2048 : 1024, input.maxRenderTextureSize);
        return ClampShadowSize(f, 16, limit);
    }
    case kLightDirectional:
    {
        // A directional light has no screen rect, so the whole viewport counts: 1920 x 3.8 = 7296
        // rounds up to 8192, and a shift of 1 leaves 4096.
        const int32_t largest = static_cast<int32_t>(std::max(input.viewportWidth, input.viewportHeight));
        const int32_t f = c >= 1 ? PowerOfTwoAtLeast(c)
                                 : PowerOfTwoAtLeast(static_cast<int32_t>(static_cast<float>(largest) *
                                                                             kDirectionalViewportFactor)) >>
                                       s;
        const int32_t limit = std::min(highMemory ? 4096 : 2048, input.maxRenderTextureSize);
        return ClampShadowSize(f, 32, limit);
    }
    case kLightPoint:
    {
        // No doubling here, and the cap is the device's cube map size, since the result is the
        // edge of each of six faces.
        const int32_t f =
            c >= 1 ? PowerOfTwoAtLeast(c) : PowerOfTwoAtLeast(static_cast<int32_t>(onScreen)) >> s;
        const int32_t limit = std::min(highMemory ? 1024 : 512, input.maxCubeMapSize);
        return ClampShadowSize(f, 16, limit);
    }
    // Area lights and unknown types get a fixed size; custom resolution, shift and device limits
    // are not consulted.
    case kLightArea:
    default:
        return 128;
    }
}

// Allows shadow maps 30 percent of the memory left. With 1024 MB and 256 MB allocated, 0.3 x
// (1048576 - 262144) gives 235929 KB. The result is zero or negative when nothing is left, which
// makes CalculateShadowMapLayout refuse the map.
int32_t CalculateShadowMapBudgetKB(int32_t videoMemoryMB, int64_t allocatedBytes)
{
    const int64_t totalKB = static_cast<int64_t>(static_cast<double>(videoMemoryMB) * 1024.0);
    const int32_t budget = static_cast<int32_t>(0.3 * static_cast<double>(totalKB - allocatedBytes / 1024));
    if (budget <= 0 && !s_WarnedNoShadowMemory.exchange(true))
        ReportLogEntry("Shadows are off: the device reports no free video memory for shadow maps", __LINE__,
                       kLogModeWarning);
    return budget;
}

// The product is taken in 64 bits before the division. A 4096 x 4096 map needs 65536 KB, and a
// 1024 cube needs 24576 KB for its six faces.
int64_t EstimateShadowMapKB(int32_t width, int32_t height, bool cube)
{
    const int64_t faces = cube ? 6 : 1;
    return static_cast<int64_t>(width) * height * kShadowMapTexelBytes * faces / 1024;
}

// Halves both sides, keeping their proportion, until the estimate is strictly below the budget; a
// map that exactly equals the budget is halved too.
void ApplyShadowMapBudget(int32_t budgetKB, bool cube, int32_t& width, int32_t& height)
{
    while (EstimateShadowMapKB(width, height, cube) >= budgetKB)
    {
        const int32_t oldWidth = width;
        const int32_t oldHeight = height;
        width /= 2;
        height /= 2;
        // Ends the loop for a budget of zero or less, which no estimate can get under. One side
        // has then dropped below 5, and CalculateShadowMapLayout reads that as failure: 1024 goes
        // down through 16 and 8 to 4.
        if (oldHeight < 10 || oldWidth <= 9)
            break;
    }
}

// Only a perspective camera with cascades enabled splits a directional light's range; everything
// else gets one cascade. With near 1, shadow distance 101 and a two-cascade split of 0.25, the
// distances are 1, 26 and 101.
ShadowCascadeSplits CalculateShadowCascadeSplits(const ShadowCascadeInput& input)
{
    ShadowCascadeSplits out;
    int32_t count = 1;
    if (input.type == kLightDirectional && !input.orthographic && input.useCascadedShadowMaps)
        count = std::clamp(input.cascades, 1, kMaxShadowCascades);
    // Splits exist for two and four cascades; three use the two-cascade split.
    if (count == 3)
        count = 2;
    out.count = count;
    out.normalized[0] = 0.0f;
    out.normalized[count] = 1.0f;
    if (count == 4)
        for (int32_t i = 0; i < 3; ++i)
            out.normalized[i + 1] = input.cascade4Split[i];
    else if (count == 2)
        out.normalized[1] = input.cascade2Split;
    const float range = input.shadowDistance - input.nearClip;
    for (int32_t i = 0; i <= count; ++i)
        out.distances[i] = input.nearClip + range * out.normalized[i];
    // Unused entries continue past the last real split instead of staying at zero, so a lookup
    // comparing depths with them finds positive distances still rising. After 101 comes 102.01.
    for (int32_t i = count + 1; i <= kMaxShadowCascades; ++i)
    {
        out.normalized[i] = out.normalized[i - 1] * kUnusedSplitGrowth;
        out.distances[i] = out.distances[i - 1] * kUnusedSplitGrowth;
    }
    return out;
}

// One percent of the range, at most 0.1, but never nearer than the light's own near plane: range 5
// gives 0.05 and range 50 gives 0.1 when the light asks for less.
float GetLocalShadowNearPlane(float range, float lightNearPlane)
{
    return std::max(std::min(range * 0.01f, 0.1f), lightNearPlane);
}

// Maps clip coordinates from -1..1 to 0..1 on all three axes, depth included: -1 becomes 0 and 1
// becomes 1.
Matrix4x4f GetClipToTextureMatrix()
{
    Matrix4x4f m;
    m.SetScale(Vector3f(0.5f, 0.5f, 0.5f));
    m.SetPosition(Vector3f(0.5f, 0.5f, 0.5f));
    return m;
}

SpotShadowMatrices CalculateSpotShadowMatrices(const SharedLightValues& light)
{
    SpotShadowMatrices out;
    Matrix4x4f flip;
    // Light space looks along +z while the projection expects a view along -z, so z is negated
    // after the world-to-local transform.
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    out.view = flip * light.m_WorldToLocal;
    const float halfAngle = light.m_SpotAngle * 0.5f * 3.14159265358979f / 180.0f;
    // The spot angle is the full cone, so half of it sets the projection scale: 90 degrees gives a
    // cotangent of 1. An angle of 0 would divide by zero.
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    out.projection.SetPerspectiveCotan(
        cotangent, GetLocalShadowNearPlane(light.m_Range, light.m_ShadowNearPlane), light.m_Range);
    // The rightmost matrix applies first: world to view, view to clip, clip to texture.
    out.worldToShadow = GetClipToTextureMatrix() * out.projection * out.view;
    return out;
}

// Only the light's position is used, not its rotation, so the faces stay aligned with the world
// axes. Square 90-degree views meet edge to edge and cover every direction.
PointShadowFaces CalculatePointShadowFaces(const SharedLightValues& light)
{
    PointShadowFaces out;
    const Vector3f position = light.m_LocalToWorld.GetPosition();
    Matrix4x4f toLight;
    toLight.SetTranslate(-position);
    const float nearPlane = GetLocalShadowNearPlane(light.m_Range, light.m_ShadowNearPlane);
    for (int32_t i = 0; i < 6; ++i)
    {
        Matrix4x4f basis;
        basis.SetBasisTransposed(kCubeFaces[i].right, kCubeFaces[i].up, kCubeFaces[i].back);
        out.view[i] = basis * toLight;
        out.direction[i] = -kCubeFaces[i].back;
        out.projection[i].SetPerspective(90.0f, 1.0f, nearPlane, light.m_Range * kPointFarScale);
    }
    return out;
}

// One cascade fills the map, two or three use a row of two tiles, and four or more use two rows of
// two.
void GetShadowCascadeGrid(int32_t count, int32_t& columns, int32_t& rows)
{
    columns = count >= 2 ? 2 : 1;
    rows = count >= 4 ? 2 : 1;
}

// Scales and shifts each valid cascade's 0..1 coordinates into its tile. Cascade 3 of 4 sits at
// column 1, row 1, so (0.2, 0.6) becomes (0.6, 0.8). Depth is left as it is.
void TileShadowCascadeMatrices(const bool valid[kMaxShadowCascades], int32_t count,
                               Matrix4x4f worldToShadow[kMaxShadowCascades])
{
    int32_t columns = 1, rows = 1;
    GetShadowCascadeGrid(count, columns, rows);
    bool tiled[kMaxShadowCascades] = {};
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
        {
            const int32_t i = r * columns + c;
            if (!valid[i])
            {
                worldToShadow[i].SetZero();
                continue;
            }
            Matrix4x4f tile;
            tile.SetScale(
                Vector3f(1.0f / static_cast<float>(columns), 1.0f / static_cast<float>(rows), 1.0f));
            tile.SetPosition(Vector3f(static_cast<float>(c) / static_cast<float>(columns),
                                      static_cast<float>(r) / static_cast<float>(rows), 0.0f));
            worldToShadow[i] = tile * worldToShadow[i];
            tiled[i] = true;
        }
    int32_t lowest = kMaxShadowCascades - 1;
    for (int32_t i = 0; i < kMaxShadowCascades; ++i)
        if (tiled[i])
        {
            lowest = i;
            break;
        }
    // Entries without a tile, those past count included, repeat the lowest tiled cascade's matrix,
    // so an index that lands on them still samples a rendered tile.
    for (int32_t i = 0; i < kMaxShadowCascades; ++i)
        if (!tiled[i] && i != lowest)
            worldToShadow[i] = worldToShadow[lowest];
}

// Returns -1 when a point light's cube map cannot be rendered. Other light types always get a
// format, chosen by native shadow map support without a look at the format mask.
int32_t ChooseShadowMapFormat(const ShadowMapDeviceInput& device, LightType type)
{
    const auto renders = [&](int32_t format) { return (device.renderTextureFormatMask >> format & 1u) != 0; };
    if (type != kLightPoint)
        return device.nativeShadowMap ? 3 : 1;
    if (!device.renderToCubemap)
        return -1;
    if (device.openGLES)
        return renders(0) ? 0 : -1;
    // Tried in order of preference; the first format whose bit is set in the device mask wins.
    for (const int32_t format : {14, 12, 15})
        if (renders(format))
            return format;
    return -1;
}

// Returns false when no format fits or the budget leaves a side under 5 texels; out has been
// overwritten by then in either case.
bool CalculateShadowMapLayout(const ShadowMapDeviceInput& device, LightType type, int32_t size,
                              int32_t cascades, int32_t budgetKB, ShadowMapLayout& out)
{
    out = ShadowMapLayout();
    out.format = ChooseShadowMapFormat(device, type);
    if (out.format < 0)
        return false;
    out.cube = type == kLightPoint;
    out.width = size;
    out.height = size;
    // Two cascades sit side by side as two square tiles.
    if (!out.cube && cascades == 2)
        out.height /= 2;
    // Runs after the height is halved, so the budget is charged for the real map: two cascades at
    // size 2048 make 2048 x 1024, or 8192 KB.
    ApplyShadowMapBudget(budgetKB, out.cube, out.width, out.height);
    return out.width >= 5 && out.height >= 5;
}

// Sets bit i of each caster's sliceMask unless cascade i can be ruled out. The first pass prepares
// each cascade once, and the second tests every caster against it. lightX and lightY must be unit
// vectors across the light direction.
void CalculateCascadeCasterMasks(ShadowCaster* casters, int32_t casterCount, ShadowCascadeCull* cascades,
                                 int32_t count, const Vector3f& lightX, const Vector3f& lightY,
                                 const Vector3f& lightDirection, const ShadowCullData& view,
                                 int32_t shadowProjection)
{
    constexpr int32_t kNearPlane = 4, kFarPlane = 5;
    const bool stableFit = shadowProjection == 1;
    float discX[kMaxShadowCascades] = {}, discY[kMaxShadowCascades] = {};
    for (int32_t i = 0; i < count; ++i)
    {
        ShadowCascadeCull& cascade = cascades[i];
        if (!cascade.valid)
            continue;
        if (stableFit)
        {
            // Only the position across the light matters, because a caster any distance up the
            // light can still shadow the slice. Each sphere therefore becomes a disc.
            discX[i] = Dot(cascade.sphereCenter, lightX);
            discY[i] = Dot(cascade.sphereCenter, lightY);
        }
        if (count > 1)
        {
            // The camera's shadow frustum cut to the cascade's slice.
            Plane planes[6];
            for (int32_t p = 0; p < 6; ++p)
                planes[p] = view.m_ShadowPlanes[p];
            planes[kNearPlane].SetNormalAndPosition(
                planes[kNearPlane].normal, view.cameraPosition + view.viewDir * cascade.nearDistance);
            planes[kFarPlane].SetNormalAndPosition(planes[kFarPlane].normal,
                                                   view.cameraPosition + view.viewDir * cascade.farDistance);
            // Of the frustum planes, only the boundaries between neighbouring cascades may be
            // kept. The sides are the same for all slices, and the first near plane and the last
            // far plane separate no cascades.
            bool skip[6] = {true, true, true, true, i == 0, i == count - 1};
            // Scales the near corners of the frustum along their rays to the slice: near plane 0.5
            // and slice start 20 give 40. A zero near plane cannot be scaled, so the fraction
            // falls back to 1.
            const float nearFraction =
                view.projectionNear != 0.0f ? cascade.nearDistance / view.projectionNear : 1.0f;
            const float farFraction =
                view.projectionFar != 0.0f ? cascade.farDistance / view.projectionFar : 1.0f;
            cascade.casterPlaneCount = CalculateShadowCasterCullingPlanes(
                view.orthographic, planes, view.shadowClipToWorld, view.cameraPosition, kLightDirectional,
                lightDirection, skip, cascade.casterPlanes, nearFraction, farFraction);
        }
    }
    // Four cascades give binary 1111. Shifting a 32-bit value by 32 is undefined, hence the
    // separate case.
    const uint32_t all = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u;
    for (int32_t c = 0; c < casterCount; ++c)
    {
        ShadowCaster& caster = casters[c];
        caster.sliceMask = all;
        const AABB& box = *caster.worldBounds;
        for (int32_t i = 0; i < count; ++i)
        {
            const ShadowCascadeCull& cascade = cascades[i];
            // An untested cascade keeps its bit set, so a set bit alone does not show that the
            // cascade is valid.
            if (!cascade.valid)
                continue;
            if (stableFit)
            {
                const float dx = Dot(box.m_Center, lightX) - discX[i];
                const float dy = Dot(box.m_Center, lightY) - discY[i];
                // Encloses the box in a sphere, so the test can keep a caster that misses the
                // slice but does not drop one that reaches the disc. Comparing squares avoids a
                // square root.
                const float reach = Magnitude(box.m_Extent) + cascade.sphereRadius;
                if (dx * dx + dy * dy > reach * reach)
                {
                    caster.sliceMask &= ~(1u << i);
                    continue;
                }
            }
            if (count > 1 && !IntersectAABBFrustum(box, cascade.casterPlanes, cascade.casterPlaneCount))
                caster.sliceMask &= ~(1u << i);
        }
    }
}

namespace
{
// Keeps the part of a convex polygon on the inner side of one box face (axis, bound, keep below).
int32_t ClipPolygonToBoxFace(const Vector3f* in, int32_t count, int32_t axis, float bound, bool below,
                             Vector3f* out)
{
    // Walks the edges and emits each inner vertex, plus a crossing point where an edge changes
    // side. From 2 to 6 against an upper bound of 5, da is 3 and db is -1, so the point lies 3/4
    // along, at 5. Signs that differ keep da - db away from zero. The output must not overlap the
    // input, which is still being read.
    int32_t written = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const Vector3f& a = in[i];
        const Vector3f& b = in[(i + 1) % count];
        const float da = below ? bound - a[axis] : a[axis] - bound;
        const float db = below ? bound - b[axis] : b[axis] - bound;
        if (da >= 0.0f)
            out[written++] = a;
        if ((da >= 0.0f) != (db >= 0.0f))
            out[written++] = a + (b - a) * (da / (da - db));
    }
    return written;
}

// Where the ray from p along d leaves the box; components of d below 1e-10 count as parallel.
Vector3f RayExitFromBox(const Vector3f& p, const Vector3f& d, const MinMaxAABB& box)
{
    // The nearest exit over the three axes wins. In a box from 0 to 10, a ray from (5, 5, 5) along
    // (0.6, 0.8, 0) reaches x = 10 at 8.33 but y = 10 at 6.25, so it leaves at (8.75, 10, 5).
    float t = std::numeric_limits<float>::infinity();
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        if (std::fabs(d[axis]) < 1e-10f)
            continue;
        const float bound = d[axis] > 0.0f ? box.m_Max[axis] : box.m_Min[axis];
        t = std::min(t, (bound - p[axis]) / d[axis]);
    }
    // A direction with no usable component returns p itself, and the clamp stops a point lying
    // slightly outside the box from moving backwards.
    return std::isfinite(t) ? p + d * std::max(t, 0.0f) : p;
}
} // namespace

// Collects points of the overlap between slice and receiver box, each paired with the point where
// a line back against the light leaves the box. Returns 0 when the box is invalid or nothing
// overlaps, and pairs that would pass kMaxCloseFitPoints are dropped.
int32_t CalculateCloseFitPoints(const Vector3f slice[8], const MinMaxAABB& receivers,
                                const Vector3f& lightDirection, Vector3f* out)
{
    if (!receivers.IsValid())
        return 0;
    // Near, far and the four sides; slice corners 0..3 go round the near end, 4..7 the far end.
    static constexpr int32_t kFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                             {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    // A quad clipped by six planes has at most ten vertices.
    constexpr int32_t kMaxPolygon = 4 + 6;
    int32_t written = 0;
    for (const auto& face : kFaces)
    {
        Vector3f polygon[kMaxPolygon], clipped[kMaxPolygon];
        int32_t count = 4;
        for (int32_t i = 0; i < 4; ++i)
            polygon[i] = slice[face[i]];
        for (int32_t plane = 0; plane < 6 && count > 0; ++plane)
        {
            const int32_t axis = plane / 2;
            const bool below = (plane & 1) != 0;
            count = ClipPolygonToBoxFace(polygon, count, axis,
                                         below ? receivers.m_Max[axis] : receivers.m_Min[axis], below, clipped);
            std::copy(clipped, clipped + count, polygon);
        }
        for (int32_t i = 0; i < count && written + 2 <= kMaxCloseFitPoints; ++i)
        {
            out[written++] = polygon[i];
            out[written++] = RayExitFromBox(polygon[i], -lightDirection, receivers);
        }
    }
    // The faces give the slice's surface inside the box; receivers that lie wholly inside the slice
    // touch none of them, so the box's corners inside the slice are fit points too.
    Vector3f middle(0, 0, 0);
    for (int32_t i = 0; i < 8; ++i)
        middle += slice[i] * 0.125f;
    Plane planes[6];
    for (int32_t f = 0; f < 6; ++f)
    {
        const Vector3f& a = slice[kFaces[f][0]];
        Vector3f normal = Cross(slice[kFaces[f][1]] - a, slice[kFaces[f][3]] - a);
        // Turns each normal towards the slice's middle, so the winding of the corner lists does
        // not matter and a distance of zero or more means inside.
        if (Dot(normal, middle - a) < 0.0f)
            normal = -normal;
        planes[f].SetNormalAndPosition(NormalizeSafe(normal), a);
    }
    Vector3f corners[8];
    receivers.GetCorners(corners);
    for (const Vector3f& corner : corners)
    {
        bool inside = true;
        for (const Plane& plane : planes)
            inside = inside && plane.GetDistanceToPoint(corner) >= 0.0f;
        if (inside && written + 2 <= kMaxCloseFitPoints)
        {
            out[written++] = corner;
            out[written++] = RayExitFromBox(corner, -lightDirection, receivers);
        }
    }
    return written;
}

// Caster bounds set the depth range, while the slice, its sphere or the visible receivers set the
// width and height. Tile sizes must be positive, as they divide the extents. Early returns leave
// the valid flags unset, although distances in the culling record may already be filled.
ShadowCascade CalculateDirectionalCascade(const DirectionalCascadeInput& input)
{
    ShadowCascade cascade;
    const ShadowCullData& view = *input.view;
    const Vector3f boundsMin = input.casterBounds.m_Min, boundsMax = input.casterBounds.m_Max;
    if (!input.casterBounds.IsValid())
    {
        cascade.projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
        return cascade;
    }
    const bool stableFit = input.shadowProjection == kShadowProjectionStableFit;

    // How far along the camera range the shadow distance reaches; with stable fit measured on the sphere.
    const float n = view.projectionNear, f = view.projectionFar, d = view.shadowDistance;
    Matrix4x4f inverseProjection(Matrix4x4f::kIdentity);
    view.shadowProjection.InvertFull(inverseProjection);
    const Vector4f farCorner = inverseProjection.MultiplyVector4(Vector4f(1, 1, 1, 1));
    float factor = 1.0f;
    // Working in camera space makes the sphere depend on the projection and splits alone, so its
    // radius does not change as the camera moves or turns.
    const bool cameraSpace = stableFit && std::fabs(farCorner.w) > 1e-7f;
    const Matrix4x4f& clipToCorners = cameraSpace ? inverseProjection : view.shadowClipToWorld;
    if (cameraSpace)
    {
        const Vector3f corner(farCorner.x / farCorner.w, farCorner.y / farCorner.w,
                              farCorner.z / farCorner.w);
        // k is the far corner's distance from the camera relative to the far plane's depth, so it
        // is above 1 for a perspective view.
        const float k = Magnitude(corner) / f;
        const float g = GetShadowSphereOffsetFraction(view.orthographic, view.fieldOfView);
        const float k2 = k * k;
        // Solves for the depth, in shadow distances, at which the corner ray leaves a sphere
        // centred at g with radius 1 - g: k²t² - 2gt + g² = (1 - g)². With g = 0.5 and k = 1.25, t
        // is 0.64. At distance 100 the corner is then 64 deep and 48 sideways, exactly 50 from the
        // centre at depth 50.
        factor = (g + std::sqrt(g * g + k2 * (1.0f - g) * (1.0f - g) - k2 * g * g)) / k2;
    }
    const float frac = (d * factor - n) / (f - n);
    // The shadow distance ends at or before the near plane, so there is no slice to cover.
    if (frac <= 1e-5f)
        return cascade;

    // The slice of the frustum between the two splits.
    Vector3f slice[8];
    // The corners go round the rectangle in order, which the face lists in CalculateCloseFitPoints
    // rely on.
    const float clipX[4] = {-1, 1, 1, -1}, clipY[4] = {-1, -1, 1, 1};
    for (int32_t i = 0; i < 4; ++i)
    {
        Vector3f nearCorner, farPoint;
        clipToCorners.PerspectiveMultiplyPoint3(Vector3f(clipX[i], clipY[i], -1), nearCorner);
        clipToCorners.PerspectiveMultiplyPoint3(Vector3f(clipX[i], clipY[i], 1), farPoint);
        slice[i] = nearCorner + (farPoint - nearCorner) * (frac * input.splitNear);
        slice[i + 4] = nearCorner + (farPoint - nearCorner) * (frac * input.splitFar);
    }
    ShadowCascadeCull& cull = cascade.cull;
    cull.nearDistance = n + (f - n) * frac * input.splitNear;
    cull.farDistance = n + (f - n) * frac * input.splitFar;

    const Vector3f& x = input.lightX;
    const Vector3f& y = input.lightY;
    const Vector3f& z = input.lightZ;
    Vector3f fitPoints[kMaxCloseFitPoints];
    int32_t fitCount = 0;
    Vector3f center(0, 0, 0);
    float radius = 0.0f;
    if (stableFit)
    {
        CalculateBoundingSphere(slice, center, radius);
        if (cameraSpace)
        {
            // The sphere bulges past the slice, so the culling distance grows to its far side,
            // capped at the shadow distance. This must come before the centre moves to world
            // space, where z is no longer view depth.
            cull.farDistance = std::min(std::fabs(center.z) + radius, d);
            center = view.cameraToWorld.MultiplyPoint3(center);
        }
        cull.sphereCenter = center;
        cull.sphereRadius = radius;
    }
    else if (input.shadowProjection == kShadowProjectionCloseFit)
    {
        fitCount = CalculateCloseFitPoints(slice, input.receiverBounds, z, fitPoints);
        if (fitCount == 0)
            return cascade;
    }
    else
    {
        std::copy(slice, slice + 8, fitPoints);
        fitCount = 8;
    }

    // The light frame over the casters.
    const Vector3f boundsCenter = (boundsMin + boundsMax) * 0.5f;
    const float halfDiagonal = Magnitude(boundsMax - boundsMin) * 0.5f;
    // A temporary origin up the light, outside the caster bounds, from which the depths and
    // extents below are measured.
    const Vector3f provisional = boundsCenter - z * (halfDiagonal * 1.2f);
    float zMin = 1e30f, zMax = -1e30f;
    for (int32_t i = 0; i < 8; ++i)
    {
        const Vector3f corner((i & 1) ? boundsMax.x : boundsMin.x, (i & 2) ? boundsMax.y : boundsMin.y,
                              (i & 4) ? boundsMax.z : boundsMin.z);
        const float depth = Dot(corner - provisional, z);
        zMin = std::min(zMin, depth);
        zMax = std::max(zMax, depth);
    }
    const float zCenter = (zMin + zMax) * 0.5f;
    const float halfDepth = (zMax - zMin) * 0.5f;

    float minX, maxX, minY, maxY;
    if (stableFit)
    {
        const float cx = Dot(center - provisional, x), cy = Dot(center - provisional, y);
        minX = cx - radius;
        maxX = cx + radius;
        minY = cy - radius;
        maxY = cy + radius;
    }
    else
    {
        minX = minY = std::numeric_limits<float>::infinity();
        maxX = maxY = -std::numeric_limits<float>::infinity();
        for (int32_t i = 0; i < fitCount; ++i)
        {
            const float px = Dot(fitPoints[i] - provisional, x), py = Dot(fitPoints[i] - provisional, y);
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
        }
    }
    float width = maxX - minX, height = maxY - minY;
    if (input.cascadeCount > 1)
    {
        // Adds ten texels, five on each side since the map stays centred: width 100 over 1000
        // texels becomes 101. The spare border also absorbs the snapping shift below.
        width += width / static_cast<float>(input.tileWidth) * 10.0f;
        height += height / static_cast<float>(input.tileHeight) * 10.0f;
    }
    cascade.texelSizeX = width / static_cast<float>(input.tileWidth);
    cascade.texelSizeY = height / static_cast<float>(input.tileHeight);
    const Vector3f middle =
        provisional + x * ((minX + maxX) * 0.5f) + y * ((minY + maxY) * 0.5f) + z * zCenter;
    // Snaps the origin to whole texels so that, while the texel size holds, camera movement shifts
    // the map in whole steps and shadow edges do not shimmer. With texel 0.5, a position of 10.3
    // drops to 10.0. A zero texel size is skipped because fmod by zero gives NaN.
    const float ox = cascade.texelSizeX > 0.0f
                         ? static_cast<float>(std::fmod(static_cast<double>(Dot(middle, x)),
                                                        static_cast<double>(cascade.texelSizeX)))
                         : 0.0f;
    const float oy = cascade.texelSizeY > 0.0f
                         ? static_cast<float>(std::fmod(static_cast<double>(Dot(middle, y)),
                                                        static_cast<double>(cascade.texelSizeY)))
                         : 0.0f;
    const Vector3f position = middle - x * ox - y * oy - z * (halfDepth * 1.1f);

    // With halfDepth 10 the origin sits 11 before the middle, so the casters span 1 to 21 between
    // planes at 1 and 22. A near plane offset of 3 moves the near plane to -2, which an
    // orthographic projection allows.
    cascade.orthoNear = halfDepth * 0.1f - std::max(input.nearPlaneOffset, 0.0f);
    cascade.orthoFar = halfDepth * 2.2f;
    cascade.projection.SetOrtho(-width * 0.5f, width * 0.5f, -height * 0.5f, height * 0.5f, cascade.orthoNear,
                                cascade.orthoFar);
    cascade.lightToWorld.SetPositionAndOrthoNormalBasis(position, x, y, z);
    Matrix4x4f worldToLight(Matrix4x4f::kIdentity);
    cascade.lightToWorld.InvertFull(worldToLight);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    cascade.view = flip * worldToLight;
    cascade.viewProjection = cascade.projection * cascade.view;
    cascade.worldToShadow = GetClipToTextureMatrix() * cascade.viewProjection;
    cascade.valid = true;
    // CalculateCascadeCasterMasks sees only the culling record, so the record carries its own
    // flag.
    cull.valid = true;
    return cascade;
}
