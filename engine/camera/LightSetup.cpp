/*
 * Turns the scene's lights into the per-camera list of ActiveLight records, each holding a counted
 * reference to its light data. SetupActiveLights drives it: lights are filtered and split into
 * directional and local ones, directional records are written first, then jobs test the local
 * lights' spheres against the culling planes and work out screen rectangles. Once those jobs are
 * done, the local records are appended as on-screen spots, on-screen points, off-screen spots and
 * off-screen points. That order is a contract, because group starts are found by summing the group
 * counts. A local light's index is the same in the light list, the sphere list and the rectangles,
 * so these must grow together.
 */
#include "engine/camera/LightSetup.h"

#include <cmath>
#include <limits>

#include "engine/camera/ShadowCulling.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Intersection.h"
#include "engine/core/threads/JobRanges.h"
#include "engine/core/utilities/Logging.h"

// ActiveLights.

ActiveLights::~ActiveLights()
{
    Clear();
}

ActiveLights::ActiveLights(const ActiveLights& other)
{
    *this = other;
}

ActiveLights& ActiveLights::operator=(const ActiveLights& other)
{
    // Without this test, self-assignment would release and empty the very list it is about to
    // copy.
    if (this == &other)
        return *this;
    // Dropping the old references first is fine even when both lists share lights, since `other`
    // still holds its own reference to each of them.
    Clear();
    lights.reserve(other.lights.size());
    for (const ActiveLight& light : other.lights)
    {
        // The copied record will be released by this object's own Clear, so it needs a reference
        // of its own.
        if (light.m_Light != nullptr)
            light.m_Light->AddRef();
        lights.push_back(light);
    }
    m_HasMainLight = other.m_HasMainLight;
    m_DirectionalCount = other.m_DirectionalCount;
    m_OnscreenSpotCount = other.m_OnscreenSpotCount;
    m_OnscreenPointCount = other.m_OnscreenPointCount;
    m_OffscreenSpotCount = other.m_OffscreenSpotCount;
    m_OffscreenPointCount = other.m_OffscreenPointCount;
    m_HasShadowedDirectional = other.m_HasShadowedDirectional;
    m_LocalLightSpheres = other.m_LocalLightSpheres;
    return *this;
}

// Gives back the one reference each record holds, then resets the counts with the list. Counts
// left behind would make GetGroupStart and GetGroupCount describe records that are gone.
void ActiveLights::Clear()
{
    for (ActiveLight& light : lights)
        if (light.m_Light != nullptr)
            light.m_Light->Release();
    lights.clear();
    m_LocalLightSpheres.clear();
    m_HasMainLight = false;
    m_HasShadowedDirectional = false;
    m_DirectionalCount = m_OnscreenSpotCount = m_OnscreenPointCount = 0;
    m_OffscreenSpotCount = m_OffscreenPointCount = 0;
}

// Stores the record without an AddRef: the reference taken by InitCommonFields passes to the list,
// and Clear later releases it. The caller must not release it as well, and a filled record that is
// never appended would keep its light referenced.
void ActiveLights::Append(const ActiveLight& light)
{
    // Growth doubles the capacity (1 when empty).
    if (lights.size() == lights.capacity())
        lights.reserve(lights.capacity() == 0 ? 1 : lights.capacity() * 2);
    lights.push_back(light);
}

// Sums the sizes of the groups before this one, so it holds only while records are appended in the
// order of the array below. With counts 2, 3, 1, 4, 0, group 3 starts at 2 + 3 + 1 = 6.
int32_t ActiveLights::GetGroupStart(ActiveLightGroup group) const
{
    const int64_t counts[5] = {m_DirectionalCount, m_OnscreenSpotCount, m_OnscreenPointCount,
                               m_OffscreenSpotCount, m_OffscreenPointCount};
    int64_t start = 0;
    for (int32_t g = 0; g < group; ++g)
        start += counts[g];
    return static_cast<int32_t>(start);
}

// Indexes the array directly, so `group` must be 0 to 4.
int64_t ActiveLights::GetGroupCount(ActiveLightGroup group) const
{
    const int64_t counts[5] = {m_DirectionalCount, m_OnscreenSpotCount, m_OnscreenPointCount,
                               m_OffscreenSpotCount, m_OffscreenPointCount};
    return counts[group];
}

// Light setup.

namespace
{
constexpr int32_t kMinLightsPerJob = 16;

void SetRect(float out[4], float x, float y, float w, float h)
{
    out[0] = x;
    out[1] = y;
    out[2] = w;
    out[3] = h;
}

void ZeroRects(ActiveLight& record)
{
    SetRect(record.m_ScreenRects[0], 0, 0, 0, 0);
    SetRect(record.m_ScreenRects[1], 0, 0, 0, 0);
}

// The fields every record copies from its light; takes the record's reference.
void InitCommonFields(ActiveLight& record, SharedLightData& light)
{
    light.AddRef();
    record.m_Light = &light;
    record.m_ShadowedLightIndex = -1;
    record.m_EffectiveBakeMode = GetEffectiveBakeMode(light);
    record.m_CullingMask = light.m_CullingMask;
    record.m_HasCookie = light.m_HasCookie;
    FillTextureBindInfo(record.m_CookieInfo, light.m_Cookie);
    record.m_RenderMode = light.m_RenderMode;
    record.m_Type = light.m_Type;
    record.m_Luminance = GetLightLuminance(light);
}

float LightRange(const SharedLightData& light)
{
    return light.m_Type == kLightArea ? light.m_AreaRange : light.m_Range;
}

// Shared by all the range jobs of one culling pass. The planes and the view are copies, but
// spheres, lights and result are borrowed, so their owners must neither resize nor destroy them
// before the fence completes. Each range has its own slot in the two count arrays.
struct LocalLightCullJobData
{
    Plane planes[6];
    int32_t planeCount;
    const Vector4f* spheres;
    SharedLightData* const* lights;
    ShadowCullData view;
    LocalLightCullResult* result;
    JobRange ranges[kMaxJobRanges];
    int32_t rangeCount;
    int32_t visibleCounts[kMaxJobRanges];
    int32_t nearCounts[kMaxJobRanges];
};

// Sorts one range of lights into visible, nearby or dropped. Jobs need no locks because each
// writes only its own count slots, the rectangles of its own lights, and list entries from
// range.start on. A light enters at most one list, so neither list can outgrow the range's slice.
void LocalLightCullingJob(void* userData, uint32_t rangeIndex)
{
    LocalLightCullJobData& data = *static_cast<LocalLightCullJobData*>(userData);
    LocalLightCullResult& result = *data.result;
    const JobRange& range = data.ranges[rangeIndex];
    int32_t visibleCount = 0, nearCount = 0;
    for (int32_t i = range.start; i < range.start + range.count; ++i)
    {
        LocalLightCullResult::Rect* rects = &result.rects[(size_t)i * (size_t)result.eyeCount];
        // The rectangles were allocated uninitialized, so the flags are cleared even for lights
        // that turn out not to be visible.
        for (int32_t eye = 0; eye < result.eyeCount; ++eye)
            rects[eye].visible = false;
        const Vector4f& sphere = data.spheres[i];
        const Vector3f center(sphere.x, sphere.y, sphere.z);
        const float r = sphere.w;
        const float d = GetMaxNegativePlaneDistance(center, data.planes, data.planeCount);
        if (d < r)
        {
            result.visible[(size_t)(range.start + visibleCount++)] = i;
            const LightType type = data.lights[i]->m_Type;
            if (type == kLightSpot || type == kLightPoint)
                CalculateLightScreenRects(*data.lights[i], data.view, rects);
        }
        else if (d < 2.0f * r)
        {
            // The fade falls from 1 where the sphere just leaves the planes to 0 one radius
            // further out: with r = 10 and d = 15 it is 1 - 5 / 10 = 0.5. This branch needs r <= d
            // < 2r, which only a positive r can meet, so the division never has a zero divisor.
            result.nearby[(size_t)(range.start + nearCount)] = i;
            result.fades[(size_t)(range.start + nearCount)] = 1.0f - (d - r) / r;
            ++nearCount;
        }
    }
    data.visibleCounts[rangeIndex] = visibleCount;
    data.nearCounts[rangeIndex] = nearCount;
}

// Closes the gaps the ranges left in the lists, keeping light order. With ranges starting at 0 and
// 16 and 3 and 2 visible lights, entries 16 and 17 move to 3 and 4. Copying in place works because
// the ranges ascend and the write position never passes the read position.
void LocalLightCullingCombine(void* userData)
{
    LocalLightCullJobData* data = static_cast<LocalLightCullJobData*>(userData);
    LocalLightCullResult& result = *data->result;
    int32_t visible = 0, nearby = 0;
    for (int32_t c = 0; c < data->rangeCount; ++c)
    {
        const int32_t start = data->ranges[c].start;
        for (int32_t k = 0; k < data->visibleCounts[c]; ++k)
            result.visible[(size_t)visible++] = result.visible[(size_t)(start + k)];
        for (int32_t k = 0; k < data->nearCounts[c]; ++k)
        {
            result.fades[(size_t)nearby] = result.fades[(size_t)(start + k)];
            result.nearby[(size_t)nearby++] = result.nearby[(size_t)(start + k)];
        }
    }
    result.visibleCount = visible;
    result.nearCount = nearby;
    // The job data was built with placement new in temporary job memory, so it is destroyed and
    // freed by hand. This must stay the last step, as nothing may touch `data` afterwards.
    data->~LocalLightCullJobData();
    TORVO_FREE(kMemTempJobAlloc, data);
}

// The faces of a light's volume: point lights a cube, spot lights the pyramid around the cone.
int32_t BuildLightVolumeFaces(const SharedLightData& light, Vector3f points[24], int32_t counts[6])
{
    const Vector3f position = light.m_LocalToWorld.GetPosition();
    if (light.m_Type == kLightPoint)
    {
        const float r = light.m_Range;
        Vector3f c[8];
        // Bits 0, 1 and 2 of k choose the sign of x, y and z, so corner 5 is (+r, -r, +r) from the
        // light. The face table below relies on this numbering.
        for (int32_t k = 0; k < 8; ++k)
            c[k] = position + Vector3f((k & 1) ? r : -r, (k & 2) ? r : -r, (k & 4) ? r : -r);
        static const int32_t kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (int32_t f = 0; f < 6; ++f)
        {
            counts[f] = 4;
            for (int32_t k = 0; k < 4; ++k)
                points[f * 4 + k] = c[kFaces[f][k]];
        }
        return 6;
    }
    if (light.m_Type == kLightSpot)
    {
        Vector3f p[5];
        GetPyramidPoints(light.m_LocalToWorld, light.m_Range, light.m_SpotCotangent, p);
        int32_t n = 0;
        counts[0] = 4;
        for (int32_t k = 1; k <= 4; ++k)
            points[n++] = p[k];
        // Each side joins p[0], shared by all four, to two neighbouring base corners. The modulo
        // closes the ring: side 3 uses p[4] and p[1].
        for (int32_t side = 0; side < 4; ++side)
        {
            counts[1 + side] = 3;
            points[n++] = p[0];
            points[n++] = p[1 + side];
            points[n++] = p[1 + (side + 1) % 4];
        }
        return 5;
    }
    return 0;
}

// Fills the record of a spot or point light and decides whether it lights the view and casts
// shadows. `lightIndex` is the light's place in the local list and the sphere list. Later tests
// may clear m_LightsView, but m_IsOffscreen keeps the value given by `onscreen`, so the record
// still fits the group it is appended to.
void InitLocalActiveLight(ActiveLight& record, SharedLightData& light, const Vector4f& sphere,
                          const float rects[2][4], bool hasTwoRects, bool onscreen, float fade,
                          int32_t lightIndex, const ShadowCullData& view)
{
    InitCommonFields(record, light);
    record.m_LightsView = onscreen;
    record.m_HasTwoRects = hasTwoRects;
    for (int32_t eye = 0; eye < 2; ++eye)
        for (int32_t k = 0; k < 4; ++k)
            record.m_ScreenRects[eye][k] = rects[eye][k];
    record.m_Fade = fade;
    record.m_LightIndex = lightIndex;
    record.m_Position = light.m_LocalToWorld.GetPosition();
    record.m_Range = LightRange(light);
    record.m_IsOffscreen = !onscreen;

    const Vector3f c(sphere.x, sphere.y, sphere.z);
    const float r = sphere.w;
    const Vector3f& forward = view.viewDir;
    // Depth of the sphere's centre along the view direction. `w` below becomes a lower bound on
    // the depth of the light's volume, used for the shadow distance test.
    const float z = Dot(forward, c) - Dot(forward, view.cameraPosition);
    float w;
    AABB bounds;
    if (light.m_Type != kLightSpot)
    {
        w = z - r;
        bounds = AABB(c, Vector3f(r, r, r));
        // The radius is widened here, so a light can count as touching a plane its sphere does not
        // reach. With nearClip 0.3, r = 10 and z = 13, 13 - 12.7 = 0.3 is under 0.3003 and the
        // flag is set, although the sphere starts at depth 3.
        record.m_IntersectsNearPlane = z - 1.27f * r <= 1.001f * view.nearClip;
        record.m_IntersectsFarPlane = z + 1.27f * r >= 0.999f * view.farClip;
    }
    else
    {
        Vector3f p[5];
        GetPyramidPoints(light.m_LocalToWorld, light.m_Range, light.m_SpotCotangent, p);
        float minDepth = std::numeric_limits<float>::infinity();
        float maxDepth = -minDepth;
        MinMaxAABB box;
        for (const Vector3f& point : p)
        {
            const float depth = Dot(forward, point) - Dot(forward, view.cameraPosition);
            minDepth = std::min(minDepth, depth);
            maxDepth = std::max(maxDepth, depth);
            box.Encapsulate(point);
        }
        record.m_IntersectsNearPlane = minDepth <= 1.001f * view.nearClip;
        record.m_IntersectsFarPlane = maxDepth >= 0.999f * view.farClip;
        // The pyramid and the sphere both bound the cone's nearest depth from below, so the larger
        // value is the tighter one. If even that lies past the far plane, the light cannot reach
        // the view and its rectangles are emptied.
        w = std::max(minDepth, z - r);
        if (w > view.farClip)
        {
            record.m_LightsView = false;
            ZeroRects(record);
        }
        bounds = AABB(box);
    }
    const Vector3f bc = bounds.GetCenter(), be = bounds.GetExtent();
    record.m_Bounds[0] = bc.x;
    record.m_Bounds[1] = bc.y;
    record.m_Bounds[2] = bc.z;
    record.m_Bounds[3] = be.x;
    record.m_Bounds[4] = be.y;
    record.m_Bounds[5] = be.z;

    // Written as a negation so that a NaN depth also ends without shadows.
    if (!(w < view.shadowDistance))
        record.m_CastsShadows = false;
    else
    {
        record.m_CastsShadows = view.shadowDistance > view.nearClip;
        if (record.m_CastsShadows && view.hasShadowCullingSphere)
        {
            const Vector4f& s = view.shadowCullingSphere;
            const Vector3f delta = c - Vector3f(s.x, s.y, s.z);
            const float sum = r + s.w;
            // Compares squared lengths to avoid a square root: a delta of (3, 4, 0) gives 25,
            // which overlaps for radii summing to 6 (36). The bounds test runs only when the
            // spheres overlap.
            if (Dot(delta, delta) > sum * sum || !IsInShadowRange(view, bounds))
                record.m_CastsShadows = false;
        }
    }
    // A mixed light that casts no shadows in this view does not light it either. The record stays
    // in the list, so the group counts still hold.
    if (record.m_EffectiveBakeMode == kLightBakeMixed && !record.m_CastsShadows)
    {
        record.m_LightsView = false;
        ZeroRects(record);
    }
}
} // namespace

// Turns away area lights, fully baked lights, lights sharing no layer bit with the camera, and
// lights too dim or too small to matter. The bake test mirrors GetEffectiveBakeMode, so lights
// that pass are either realtime or mixed.
bool IsLightConsidered(const SharedLightData& light, uint32_t cameraCullingMask)
{
    if (light.m_Type == kLightArea)
        return false;
    if (!(light.m_BakeIndex < 0 || light.m_BakeMode == 1))
        return false;
    if ((light.m_CullingMask & cameraCullingMask) == 0)
        return false;
    // Written so that a NaN value passes each test.
    if (light.m_Intensity < 0.001f)
        return false;
    if (light.m_Type == kLightPoint && light.m_Range < 1e-8f)
        return false;
    if (light.m_Type == kLightSpot && (light.m_Range < 0.001f || light.m_SpotAngle < 0.001f))
        return false;
    return true;
}

LightBakeMode GetEffectiveBakeMode(const SharedLightData& light)
{
    if (light.m_Type == kLightArea)
        return kLightBakeBaked;
    if (light.m_BakeIndex < 0)
        return kLightBakeRealtime;
    return light.m_BakeMode == 1 ? kLightBakeMixed : kLightBakeBaked;
}

// The colour weights add up to 1, so a white light's luminance equals its intensity.
float GetLightLuminance(const SharedLightData& light)
{
    const ColorRGBAf& c = light.m_Color;
    return light.m_Intensity * (0.3f * c.r + 0.59f * c.g + 0.11f * c.b);
}

// Appends to `lists` and `active` without clearing them. Both must start with equally long local
// and sphere lists, or the shared index breaks.
void GatherLights(SharedLightData* const* lights, int32_t count, uint32_t cameraCullingMask,
                  LightCullLists& lists, ActiveLights& active)
{
    for (int32_t i = 0; i < count; ++i)
    {
        SharedLightData& light = *lights[i];
        if (!IsLightConsidered(light, cameraCullingMask))
            continue;
        switch (light.m_Type)
        {
        case kLightDirectional:
            lists.directional.push_back(&light);
            break;
        case kLightSpot:
        case kLightPoint:
        {
            float radius = LightRange(light);
            if (light.m_Type == kLightSpot)
                radius *= light.m_SpotSphereScale;
            const Vector3f p = light.m_LocalToWorld.GetPosition();
            // Pushed together with lists.local, since culling and record setup read both with one
            // index. The sphere is centred on the light itself, so a spot's range is scaled by its
            // sphere factor first.
            active.m_LocalLightSpheres.push_back(Vector4f(p.x, p.y, p.z, radius));
            lists.local.push_back(&light);
            break;
        }
        default:
            TORVO_ERROR_OBJ("Unsupported light type", light.m_InstanceID);
            break;
        }
    }
}

void GatherLightsForCamera(uint32_t cameraCullingMask, LightCullLists& lists, ActiveLights& active)
{
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return;
    dynamic_array<SharedLightData*> all(kMemTempJobAlloc);
    all.reserve((size_t)manager->GetLightCount());
    for (Light* light = manager->First(); light != nullptr; light = manager->Next(*light))
        if (light->GetEnabled())
            all.push_back(&light->GetSharedLightData());
    GatherLights(all.data(), static_cast<int32_t>(all.size()), cameraCullingMask, lists, active);
}

// Picks the brightest light, counting one with shadows 16 times: a shadowed light of luminance 1
// beats an unshadowed one of 10. Starting at -1 lets a light of zero luminance win, and the strict
// comparison keeps the first of equals. Lights with render mode 2 are passed over, so the result
// can be -1 even when the list is not empty.
int32_t FindMainLightIndex(SharedLightData* const* lights, int32_t count)
{
    int32_t best = -1;
    float bestWeight = -1.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const SharedLightData& light = *lights[i];
        float weight = GetLightLuminance(light);
        if (light.m_ShadowType != 0)
            weight *= 16.0f;
        if (light.m_RenderMode != 2 && weight > bestWeight)
        {
            best = i;
            bestWeight = weight;
        }
    }
    return best;
}

// Must run on an empty record list, before local lights are added, because the directional count
// is taken from the list's size at the end. The main light, if there is one, becomes record 0 and
// the others keep their order.
void SetupDirectionalActiveLights(const LightCullLists& lists, ActiveLights& active)
{
    const int32_t count = static_cast<int32_t>(lists.directional.size());
    const int32_t main = FindMainLightIndex(lists.directional.data(), count);
    const float inf = std::numeric_limits<float>::infinity();
    auto append = [&](SharedLightData& light)
    {
        ActiveLight record;
        InitCommonFields(record, light);
        record.m_CastsShadows = true;
        record.m_LightsView = true;
        // Centre at the origin and infinite extents, as a directional light reaches everywhere.
        // Its rectangles cover the full screen for the same reason.
        const float bounds[6] = {0, 0, 0, inf, inf, inf};
        for (int32_t k = 0; k < 6; ++k)
            record.m_Bounds[k] = bounds[k];
        SetRect(record.m_ScreenRects[0], 0, 0, 1, 1);
        SetRect(record.m_ScreenRects[1], 0, 0, 1, 1);
        record.m_IsOffscreen = false;
        record.m_Fade = 1.0f;
        active.Append(record);
    };
    if (main >= 0)
    {
        append(*lists.directional[(size_t)main]);
        active.m_HasMainLight = true;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        if (i != main)
            append(*lists.directional[(size_t)i]);
        if (lists.directional[(size_t)i]->m_ShadowType != 0)
            active.m_HasShadowedDirectional = true;
    }
    active.m_DirectionalCount = static_cast<int64_t>(active.lights.size());
}

void CalculateLightScreenRects(const SharedLightData& light, const ShadowCullData& view,
                               LocalLightCullResult::Rect* rects)
{
    Vector3f points[24];
    int32_t counts[6];
    const int32_t faceCount = BuildLightVolumeFaces(light, points, counts);
    const Vector3f& forward = view.viewDir;
    const float D = Dot(forward, view.cameraPosition + view.projectionNear * forward);
    // Moves the plane slightly forward, by an amount that scales with the numbers involved: a
    // range of 10 and a D of 90 give 0.01. A fixed offset could vanish in float rounding far from
    // the origin.
    const float pushed = D + 0.0001f * (light.m_Range + std::fabs(D));
    const Plane nearPlane(forward, -pushed);
    const int32_t eyes = view.stereo ? 2 : 1;
    // Not reset between the eyes: the second rectangle covers both projections.
    MinMaxAABB bounds;
    for (int32_t eye = 0; eye < eyes; ++eye)
    {
        LocalLightCullResult::Rect& out = rects[eye];
        if (faceCount > 0)
            CalculatePolygonsScreenBounds(points, counts, faceCount, nearPlane, view.worldToClip[eye],
                                          bounds);
        const float minX = bounds.m_Min.x, minY = bounds.m_Min.y, maxX = bounds.m_Max.x,
                    maxY = bounds.m_Max.y;
        // Maps clip coordinates from -1..1 to 0..1: minX = -0.5 and maxX = 0.5 give x = 0.25 and
        // width 0.5. Bounds that no point has extended, or that have no area, fail the test and
        // give an empty rectangle.
        if (maxX > minX && maxY > minY)
        {
            SetRect(out.rect, (minX + 1.0f) * 0.5f, (minY + 1.0f) * 0.5f, (maxX - minX) * 0.5f,
                    (maxY - minY) * 0.5f);
            out.visible = true;
        }
        else
        {
            SetRect(out.rect, 0, 0, 0, 0);
            out.visible = false;
        }
    }
}

void ScheduleLocalLightCulling(JobFence& fence, const JobFence& dependency, const Plane* planes,
                               int32_t planeCount, const LightCullLists& lists, const ActiveLights& active,
                               const ShadowCullData& view, LocalLightCullResult& result)
{
    const int32_t count = static_cast<int32_t>(lists.local.size());
    result.eyeCount = view.stereo ? 2 : 1;
    result.visibleCount = result.nearCount = 0;
    // Each list has room for all local lights, since every one of them may land in the same list.
    // SetupLocalActiveLights also relies on this room when it extends the near list.
    result.visible.resize_uninitialized((size_t)count);
    result.nearby.resize_uninitialized((size_t)count);
    result.fades.resize_uninitialized((size_t)count);
    result.rects.resize_uninitialized((size_t)count * (size_t)result.eyeCount);
    // Nothing is scheduled and the fence is left as it was, but the result already reads as empty.
    if (count == 0)
        return;
    void* memory = TORVO_MALLOC(kMemTempJobAlloc, sizeof(LocalLightCullJobData));
    LocalLightCullJobData* data = new (memory) LocalLightCullJobData();
    data->planeCount = std::min(planeCount, 6);
    for (int32_t p = 0; p < data->planeCount; ++p)
        data->planes[p] = planes[p];
    data->spheres = active.m_LocalLightSpheres.data();
    data->lights = lists.local.data();
    data->view = view;
    // From here on the jobs hold pointers into the caller's objects. The combine step frees
    // `data`, so it must not be used here once the jobs are scheduled.
    data->result = &result;
    data->rangeCount = CalculateJobChunks(data->ranges, count, kMinLightsPerJob);
    ScheduleJobForEachDepends(fence, &LocalLightCullingJob, data, data->rangeCount, dependency,
                              &LocalLightCullingCombine);
}

// Call only after the culling fence has completed. Each round takes spots before points to match
// the group order, and round one must finish first because it adds to the near list that round two
// reads.
void SetupLocalActiveLights(const LightCullLists& lists, LocalLightCullResult& result,
                            const ShadowCullData& view, ActiveLights& active)
{
    const float zero[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    const int32_t eyes = result.eyeCount;
    // Round one: visible lights with a rectangle are on-screen; the others join the near list.
    for (LightType type : {kLightSpot, kLightPoint})
    {
        for (int32_t k = 0; k < result.visibleCount; ++k)
        {
            const int32_t index = result.visible[(size_t)k];
            SharedLightData& light = *lists.local[(size_t)index];
            if (light.m_Type != type)
                continue;
            const LocalLightCullResult::Rect* rects = &result.rects[(size_t)index * (size_t)eyes];
            const bool shown = rects[0].visible || (eyes == 2 && rects[1].visible);
            if (!shown)
            {
                // Inside the planes but without a rectangle in any eye, so it goes off-screen at
                // full fade. The write fits because a light is in only one of the two lists, which
                // keeps their combined length within the local light count.
                result.nearby[(size_t)result.nearCount] = index;
                result.fades[(size_t)result.nearCount] = 1.0f;
                ++result.nearCount;
                continue;
            }
            float copied[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
            for (int32_t eye = 0; eye < eyes; ++eye)
                for (int32_t c = 0; c < 4; ++c)
                    copied[eye][c] = rects[eye].rect[c];
            ActiveLight record;
            InitLocalActiveLight(record, light, active.m_LocalLightSpheres[(size_t)index], copied,
                                 view.stereo, true, 1.0f, index, view);
            active.Append(record);
            ++(type == kLightSpot ? active.m_OnscreenSpotCount : active.m_OnscreenPointCount);
        }
    }
    // Round two: the near list, off-screen.
    for (LightType type : {kLightSpot, kLightPoint})
    {
        for (int32_t k = 0; k < result.nearCount; ++k)
        {
            const int32_t index = result.nearby[(size_t)k];
            SharedLightData& light = *lists.local[(size_t)index];
            if (light.m_Type != type)
                continue;
            ActiveLight record;
            InitLocalActiveLight(record, light, active.m_LocalLightSpheres[(size_t)index], zero, false, false,
                                 result.fades[(size_t)k], index, view);
            active.Append(record);
            ++(type == kLightSpot ? active.m_OffscreenSpotCount : active.m_OffscreenPointCount);
        }
    }
}

// Rebuilds `active` from scratch, leaving it empty when there are no lights. It blocks until
// culling is done, so the caller gets finished records.
void SetupActiveLights(const Plane* planes, int32_t planeCount, const ShadowCullData& view,
                       const JobFence& sceneCullingFence, ActiveLights& active)
{
    active.Clear();
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr || manager->IsEmpty())
        return;
    const size_t lightCount = (size_t)manager->GetLightCount();
    active.lights.reserve(lightCount);
    active.m_LocalLightSpheres.reserve(lightCount);
    LightCullLists lists;
    lists.directional.reserve(lightCount);
    lists.local.reserve(lightCount);
    GatherLightsForCamera(view.cullingMask, lists, active);
    SetupDirectionalActiveLights(lists, active);
    LocalLightCullResult result;
    result.visible.reserve(lightCount);
    JobFence fence;
    ScheduleLocalLightCulling(fence, sceneCullingFence, planes, planeCount, lists, active, view, result);
    // The jobs read `lists` and the spheres and write `result`, two of them locals of this
    // function, so the wait must come before the records are built and before returning.
    WaitForFence(fence);
    fence.Clear();
    SetupLocalActiveLights(lists, result, view, active);
}

// Selects among the manager's directional lights by type alone, without the camera mask or
// IsLightConsidered. The answer therefore does not depend on a camera and can differ from the main
// light in an ActiveLights list.
Light* FindMainLight()
{
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return nullptr;
    dynamic_array<Light*> components(kMemTempJobAlloc);
    dynamic_array<SharedLightData*> data(kMemTempJobAlloc);
    components.reserve(8);
    data.reserve(8);
    for (Light* light = manager->First(); light != nullptr; light = manager->Next(*light))
    {
        if (light->GetType() != kLightDirectional)
            continue;
        // The two arrays grow in step, so the index found in the shared data also names the
        // component to return.
        components.push_back(light);
        data.push_back(&light->GetSharedLightData());
    }
    const int32_t index = FindMainLightIndex(data.data(), static_cast<int32_t>(data.size()));
    return index >= 0 ? components[(size_t)index] : nullptr;
}
