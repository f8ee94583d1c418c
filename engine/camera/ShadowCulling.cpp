/*
 * Finds, for each light that renders a shadow map, the renderers whose shadows can reach the
 * camera's view. PrepareShadowCullData condenses the camera into a ShadowCullData;
 * CullShadowCasters then collects the lights, directional ones first, and gives each its own
 * culling parameters with planes built from the frustum and the light. Jobs over the node lists
 * fill the light's caster lists, which are complete once that light's fence is done. The shadow
 * cull data and node arrays are read by those jobs and must stay unchanged until then.
 * FreeShadowedLights waits for the fences before releasing anything.
 */
#include "engine/camera/ShadowCulling.h"

#include <cmath>

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CullingTypes.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/RendererScene.h"
#include "engine/camera/SceneCulling.h"
#include "engine/core/math/Intersection.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/threads/JobRanges.h"
#include "engine/gfx/GraphicsCaps.h"

namespace
{
// The four side planes around the frustum: left, bottom, right, top.
constexpr int32_t kSideCycle[4] = {0, 2, 1, 3};

// The frustum corner indices (near face 0..3, far face 4..7) shared by two planes.
struct PlaneEdge
{
    int32_t a, b;
};

// Corners in clip order (-1,-1), (1,-1), (1,1), (-1,1). Neighbouring sides of the cycle meet on a
// corner ray; the near face meets a side on the near corners, the far face on the far ones.
PlaneEdge GetSideSideEdge(int32_t first, int32_t second)
{
    // The lambda ignores the order of the pair, which the last step of the cycle, from top back to
    // left, relies on. Each result {a, a + 4} runs from a near corner to the far corner on the
    // same ray.
    const int32_t left = 0, right = 1, bottom = 2, top = 3;
    auto is = [&](int32_t p, int32_t q)
    { return (first == p && second == q) || (first == q && second == p); };
    if (is(left, bottom))
        return {0, 4};
    if (is(bottom, right))
        return {1, 5};
    if (is(right, top))
        return {2, 6};
    return {3, 7}; // top and left
}

PlaneEdge GetCapSideEdge(bool farCap, int32_t side)
{
    // Far corners are the near ones plus 4, so the right side gives {1, 2} at the near face and
    // {5, 6} at the far face.
    static const PlaneEdge kNear[4] = {{0, 3}, {1, 2}, {0, 1}, {2, 3}}; // left, right, bottom, top
    const PlaneEdge e = kNear[side];
    return farCap ? PlaneEdge{e.a + 4, e.b + 4} : e;
}

// Adds the plane through the edge that holds the light; false when the edge gives none.
bool MakeEdgePlane(const Vector3f& p0, const Vector3f& p1, LightType lightType, const Vector3f& light,
                   const Vector3f& normalSum, Plane& out)
{
    // A collapsed edge is set to zero so that the cross product is zero too and the length test
    // below rejects it.
    Vector3f edge = p1 - p0;
    if (SqrMagnitude(edge) < 1e-10f)
        edge = Vector3f(0, 0, 0);
    // The normal is perpendicular to the edge and to the light's direction, or to the line from p0
    // to a local light, so the plane holds both. An edge that points along the light spans no
    // plane and ends with a length near 0.
    Vector3f n = lightType == kLightDirectional ? Cross(edge, light) : Cross(edge, light - p0);
    const float length = Magnitude(n);
    if (length < 0.001f)
        return false;
    n = n / length;
    float d = -Dot(n, p0);
    // Frustum normals point inwards, so the sum of the two neighbours tells which side is inside.
    // n and d change sign together, which turns the plane round without moving it.
    if (Dot(n, normalSum) < 0.0f)
    {
        n = -n;
        d = -d;
    }
    out = Plane(n, d);
    return true;
}

float DistanceAlongForward(const ShadowCullData& view, const Vector3f& point)
{
    // m_CameraPlaneDistance is the camera position's own projection on viewDir, so the result is 0
    // in the plane through the camera and negative behind it.
    return Dot(view.viewDir, point) - view.m_CameraPlaneDistance;
}
} // namespace

float GetShadowSphereOffsetFraction(bool orthographic, float fieldOfView)
{
    if (orthographic)
        return 0.4f;
    // A narrower view pushes the sphere further ahead: 60 degrees gives q = 0.667 and a fraction
    // of about 0.267, 90 degrees gives 0.2. The result stays within 0 to 0.4 even for angles
    // outside 0 to 180.
    const float q = 1.0f - fieldOfView / 180.0f;
    if (q < 0.0f)
        return 0.0f;
    if (q > 1.0f)
        return 0.4f;
    return 0.4f * q;
}

bool GetShadowCullingSphere(const ShadowCullData& view, Vector3f& center, float& radius)
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    // On false the outputs keep the values they came with, and IsInShadowRange falls back to a
    // plane at the shadow distance.
    if (quality == nullptr || quality->GetCurrent().shadowProjection == 0)
        return false;
    // The front of the sphere lies at the shadow distance for any fraction, because f + (1 - f) is
    // 1. With f = 0.2 and a shadow distance of 100 the centre is 20 ahead and the radius 80, so
    // the sphere also covers 60 behind the camera.
    const float f = GetShadowSphereOffsetFraction(view.orthographic, view.fieldOfView);
    center = view.cameraPosition + view.viewDir * (f * view.shadowDistance);
    radius = (1.0f - f) * view.shadowDistance;
    return true;
}

// The order of the steps matters: the planes need viewDir, m_CameraPlaneDistance and
// shadowDistance, and GetShadowCullingSphere reads its inputs from out itself, so it runs after
// they are set. out keeps the pointers to parameters and replacementShader, which must therefore
// outlive it.
void PrepareShadowCullData(Camera& camera, const CullingParameters& parameters,
                           const Shader* replacementShader, int32_t replacementTag, ShadowCullData& out)
{
    out.stereo = parameters.stereo;
    out.cameraToWorld = camera.GetCameraToWorldMatrix();
    const Matrix4x4f worldToClip = camera.GetWorldToClipMatrix();
    out.worldToClip[0] = out.worldToClip[1] = worldToClip;
    out.projection = camera.GetProjectionMatrix();
    out.cameraPosition = parameters.cameraPosition;
    // Camera space looks down its -z.
    const Vector3f z = -out.cameraToWorld.GetAxisZ();
    const float zLength = Magnitude(z);
    // A camera matrix with a collapsed z axis gives a zero direction instead of a division by
    // nearly zero, which would spread through all planes.
    out.viewDir = zLength < 0.00001f ? Vector3f(0, 0, 0) : z / zLength;
    out.cullingMask = parameters.cullingMask;
    out.orthographic = camera.GetOrthographic();
    out.orthographicSize = camera.GetOrthographicSize();
    const Rectf pixels = camera.GetPixelRect();
    out.viewWidth = pixels.width;
    out.viewHeight = pixels.height;
    out.viewHeightPixels = static_cast<int32_t>(pixels.height);
    out.fieldOfView = camera.GetFieldOfView();
    out.aspect = camera.GetAspect();
    out.nearClip = camera.GetNear();
    out.farClip = camera.GetFar();
    out.projectionNear = camera.GetProjectionNear();
    out.projectionFar = camera.GetProjectionFar();
    out.m_CameraPlaneDistance = Dot(out.viewDir, out.cameraPosition);
    out.shadowProjection =
        camera.CalculateProjectionMatrix(out.nearClip, out.farClip, out.fieldOfView, out.aspect);
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Shadows never reach beyond the far clip. Without quality settings the distance is 0.
    out.shadowDistance = quality != nullptr ? std::min(out.farClip, quality->GetShadowDistance()) : 0.0f;
    out.shadowDistanceFraction = out.projectionFar > 0.0f ? out.shadowDistance / out.projectionFar : 0.0f;

    // An oblique or custom projection whose corner rays do not run from the camera through the near
    // corners to the far ones is replaced by the plain perspective of the camera's clip values.
    out.shadowWorldToClip = worldToClip;
    Matrix4x4f clipToWorld;
    // A matrix without an inverse is replaced by the identity, so the corners computed from it
    // stay finite.
    if (!worldToClip.InvertFull(clipToWorld))
        clipToWorld = Matrix4x4f(Matrix4x4f::kIdentity);
    if (!out.orthographic && out.projectionNear > 0.0f)
    {
        Vector3f corners[8];
        GetFrustumCorners(clipToWorld, corners);
        const Vector3f& p = out.cameraPosition;
        // In a plain perspective a far corner is the near corner's offset from the camera times
        // far / near, for example 200 for 0.5 and 100. The 0.01 applies to squared lengths, so a
        // corner may miss its prediction by a tenth of the edge's length.
        const float ratio = out.projectionFar / out.projectionNear;
        bool plain = true;
        for (int32_t i = 0; i < 4 && plain; ++i)
        {
            const Vector3f predicted = p + (corners[i] - p) * ratio;
            const float edge = SqrMagnitude(corners[i + 4] - corners[i]);
            plain = SqrMagnitude(predicted - corners[i + 4]) <= 0.01f * edge;
        }
        if (!plain)
        {
            // The inverse is taken again here because planes and corners must come from the same
            // matrix; otherwise the edge planes would not fit the side planes.
            out.shadowWorldToClip = out.shadowProjection * camera.GetWorldToCameraMatrix();
            if (!out.shadowWorldToClip.InvertFull(clipToWorld))
                clipToWorld = Matrix4x4f(Matrix4x4f::kIdentity);
        }
    }
    out.shadowClipToWorld = clipToWorld;

    ExtractProjectionPlanes(out.shadowWorldToClip, out.m_ShadowPlanes);
    // The near and far planes are rebuilt from the view direction with their normals inwards, so a
    // point at least nearClip ahead is on the positive side of plane 4. Both sets share planes 0
    // to 4 and differ in the last: m_ShadowPlanes ends at shadowDistance, m_FullPlanes at farClip.
    out.m_ShadowPlanes[4] = Plane(out.viewDir, -(out.m_CameraPlaneDistance + out.nearClip));
    for (int32_t i = 0; i < 5; ++i)
        out.m_FullPlanes[i] = out.m_ShadowPlanes[i];
    out.m_ShadowPlanes[5] = Plane(-out.viewDir, out.m_CameraPlaneDistance + out.shadowDistance);
    out.m_FullPlanes[5] = Plane(-out.viewDir, out.m_CameraPlaneDistance + out.farClip);

    Vector3f center(0, 0, 0);
    // The radius used without a sphere is large enough to take in practically everything, while
    // its square, 1e30, still fits a float.
    float radius = 1e15f;
    out.hasShadowCullingSphere = GetShadowCullingSphere(out, center, radius);
    if (!out.hasShadowCullingSphere)
    {
        center = Vector3f(0, 0, 0);
        radius = 1e15f;
    }
    out.shadowCullingSphere = Vector4f(center.x, center.y, center.z, radius);
    out.shadowCullingRadiusSqr = radius * radius;

    const float* distances = camera.GetLayerCullDistances();
    for (int32_t i = 0; i < 32; ++i)
        out.layerCullDistances[i] = distances[i];
    out.layerCullSpherical = camera.GetLayerCullSpherical();
    out.replacementShader = replacementShader;
    out.replacementTag = replacementTag;
    out.cullingParameters = &parameters;
}

bool IsInShadowRange(const ShadowCullData& view, const AABB& bounds)
{
    if (!view.hasShadowCullingSphere)
    {
        // Beyond the plane at the shadow distance along the view when even its nearest corner is.
        const Vector3f c = bounds.GetCenter();
        const Vector3f e = bounds.GetExtent();
        const Vector3f& f = view.viewDir;
        // reach is half the box's size measured along the view direction. With a centre 105 ahead,
        // a reach of 10 and a shadow distance of 100, the nearest corner is at 95 and the box
        // counts as in range.
        const float reach = std::fabs(f.x) * e.x + std::fabs(f.y) * e.y + std::fabs(f.z) * e.z;
        return DistanceAlongForward(view, c) - reach <= view.shadowDistance;
    }
    const Vector4f& s = view.shadowCullingSphere;
    const Vector3f center(s.x, s.y, s.z);
    // A centre inside the sphere settles the question with one squared distance; the box test is
    // needed just for boxes whose centre lies outside.
    if (SqrMagnitude(bounds.GetCenter() - center) < view.shadowCullingRadiusSqr)
        return true;
    return IntersectSphereAABB(Sphere(center, s.w), bounds);
}

// Builds the volume in which an object can throw a shadow into the frustum. It is bounded by the
// frustum planes that have the light on their inner side, and by planes through the light and each
// edge where such a plane meets one that has the light outside. A light well inside the frustum
// has every plane facing it, so no edge qualifies and the frustum's own planes are the result.
int32_t CalculateShadowCasterCullingPlanes(bool orthographic, const Plane frustum[6],
                                           const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition,
                                           LightType lightType, const Vector3f& light, const bool* skip,
                                           Plane* outPlanes, float nearFraction, float farFraction)
{
    int32_t count = 0;
    bool facing[6];
    bool usable[6];
    for (int32_t i = 0; i < 6; ++i)
    {
        Plane plane = frustum[i];
        usable[i] = true;
        // For a directional light the vector is the direction the light travels. A negative
        // product with the inward normal means the light comes from the inner side, so a caster
        // beyond this plane cannot shade the inside.
        if (lightType == kLightDirectional)
            facing[i] = Dot(plane.normal, light) < 0.0f;
        else
        {
            // Within 0.01 of the plane the light practically lies in it. Such a plane counts as
            // facing but is barred from edges, since a plane through one of its edges and the
            // light would nearly repeat it.
            const float s = plane.GetDistanceToPoint(light);
            if (s <= -0.01f)
                facing[i] = false;
            else
            {
                facing[i] = true;
                usable[i] = s >= 0.01f;
                // A light just outside the plane: move the plane out so that the light lies on it.
                if (s < 0.0f)
                    plane.d -= s;
            }
        }
        // A skipped plane is left out of the output, but its facing still counts when the edges
        // are examined.
        const bool skipped = skip != nullptr && skip[i];
        if (facing[i] && !skipped && count < kMaxShadowCasterCullingPlanes)
            outPlanes[count++] = plane;
    }

    // The ends of the shadow frustum's edges.
    Vector3f corners[8];
    GetFrustumCorners(clipToWorld, corners);
    Vector3f ends[8];
    for (int32_t i = 0; i < 4; ++i)
    {
        if (orthographic)
        {
            // Parallel edges: the fractions scale the near and far distances along the edge.
            const Vector3f span = corners[i + 4] - corners[i];
            const float length = Magnitude(span);
            const Vector3f along = length > 0.0f ? span / length : Vector3f(0, 0, 0);
            // Distances are measured along the edge from the camera. With a near distance of 1, a
            // length of 100 and a farFraction of 0.5, the far end lies at 101 * 0.5 = 50.5, which
            // is 49.5 beyond the near corner.
            const float nearDistance = Dot(corners[i] - cameraPosition, along);
            const float farDistance = nearDistance + length;
            ends[i] = corners[i] + along * (nearDistance * nearFraction - nearDistance);
            ends[i + 4] = corners[i] + along * (farDistance * farFraction - nearDistance);
        }
        else
        {
            // The rays start at the camera, so scaling one moves its end along the frustum edge: a
            // farFraction of 0.05 with a far corner at depth 1000 puts the end at depth 50.
            const Vector3f ray = corners[i] - cameraPosition;
            const Vector3f farRay = corners[i + 4] - cameraPosition;
            ends[i] = cameraPosition + ray * nearFraction;
            ends[i + 4] = cameraPosition + farRay * farFraction;
        }
    }

    auto addEdge = [&](int32_t p, int32_t q, PlaneEdge edge)
    {
        // Just an edge between a facing and a non-facing plane lies on the outline seen from the
        // light. Planes that agree add nothing, and the limit keeps outPlanes from being overrun.
        if (count >= kMaxShadowCasterCullingPlanes || facing[p] == facing[q] || !usable[p] || !usable[q])
            return;
        Plane plane;
        if (MakeEdgePlane(ends[edge.a], ends[edge.b], lightType, light, frustum[p].normal + frustum[q].normal,
                          plane))
            outPlanes[count++] = plane;
    };
    // The four edges between neighbouring sides come first, then four at the near face (4) and
    // four at the far face (5), which makes all twelve edges of the frustum.
    for (int32_t k = 0; k < 4; ++k)
    {
        const int32_t p = kSideCycle[k];
        const int32_t q = kSideCycle[(k + 1) % 4];
        addEdge(p, q, GetSideSideEdge(p, q));
    }
    for (int32_t cap = 4; cap < 6; ++cap)
        for (int32_t k = 0; k < 4; ++k)
        {
            const int32_t side = kSideCycle[k];
            addEdge(cap, side, GetCapSideEdge(cap == 5, side));
        }
    return count;
}

bool ShouldSkipBakedCasters(const SharedLightData& light, bool cullRequestsSkip)
{
    return cullRequestsSkip && light.m_Type != kLightArea && light.m_BakeIndex >= 0 &&
           light.m_BakeMode == kLightBakeMixed;
}

bool IsShadowCaster(const ShadowCasterFilter& filter, const SceneNode& node, const AABB& bounds)
{
    const BaseRenderer* renderer = node.renderer;
    if (renderer == nullptr || renderer->GetCastShadows() == 0)
        return false;
    if (filter.skipBakedCasters && (renderer->GetRendererData().m_LightmapIndex != 0xFFFF ||
                                    renderer->GetRendererData().m_LightmapIndexDynamic != 0xFFFF))
        return false;
    // This check also guards the array access below, as layerCullDistances is indexed by the
    // layer.
    if (node.layer < 0 || node.layer > 31 || (filter.cullingMask & (1u << node.layer)) == 0)
        return false;
    if (filter.view != nullptr)
    {
        const ShadowCullData& view = *filter.view;
        const float limit = view.layerCullDistances[node.layer];
        if (limit != 0.0f)
        {
            // A limit of 0 leaves the layer unlimited. The spherical mode measures to the centre
            // of the box, the other to its nearest corner: with a limit of 100, a box with its
            // centre 105 straight ahead and a reach of 10 fails the first and passes the second.
            if (view.layerCullSpherical)
            {
                if (SqrMagnitude(bounds.GetCenter() - view.cameraPosition) > limit * limit)
                    return false;
            }
            else
            {
                const Vector3f e = bounds.GetExtent();
                const Vector3f& f = view.viewDir;
                const float reach = std::fabs(f.x) * e.x + std::fabs(f.y) * e.y + std::fabs(f.z) * e.z;
                if (DistanceAlongForward(view, bounds.GetCenter()) - reach > limit)
                    return false;
            }
        }
    }
    return true;
}

bool DeviceSupportsShadows()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasRenderTextures && caps.hasNativeShadowMap && caps.hasRenderTargetCube &&
           caps.hasNativeDepthTexture;
}

bool AreShadowsEnabled(bool checkDistance)
{
    if (!DeviceSupportsShadows())
        return false;
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr || quality->GetCurrent().shadows == 0)
        return false;
    return !checkDistance || quality->GetCurrent().shadowDistance > 0.0f;
}

struct ShadowCasterListJob
{
    const CullingParameters* parameters = nullptr;
    const RendererCullList* list = nullptr;
    VisibleIndexList* casters = nullptr;
    ShadowCasterFilter filter;
    LightType lightType = kLightDirectional;
    // Spot: the planes of the light's cone; point: the light's sphere.
    Matrix4x4f spotWorldToClip = Matrix4x4f(Matrix4x4f::kIdentity);
    Plane spotPlanes[6] = {};
    Sphere pointSphere = Sphere(Vector3f(0, 0, 0), 0.0f);
    // Set for every light that is not directional. It turns on the test against the light's own
    // volume and turns off the custom culling hook.
    bool local = false;
    JobRange ranges[kMaxJobRanges];
    int32_t rangeCounts[kMaxJobRanges] = {};
    int32_t rangeCount = 0;
};

struct ShadowCasterJobs
{
    ShadowCasterListJob lists[kCullListCount];
};

namespace
{
bool PassesLocalLightTest(const ShadowCasterListJob& job, const SceneNode& node, const AABB& bounds)
{
    if (job.lightType == kLightSpot)
    {
        // The world box is tested first because it needs no new planes. It is often larger than
        // the object, above all when that is rotated, so the local box gets a second, tighter
        // test.
        if (!IntersectAABBFrustum(bounds, job.spotPlanes, 6))
            return false;
        // The renderer's own box against the cone in the renderer's space.
        const BaseRendererData& data = node.renderer->GetRendererData();
        Plane local[6];
        // Multiplying by the world matrix makes the planes come out in the renderer's own space,
        // where its local box is aligned with the axes.
        ExtractProjectionPlanes(job.spotWorldToClip * data.m_WorldMatrix, local);
        return IntersectAABBFrustum(data.m_LocalAABB, local, 6);
    }
    if (job.lightType == kLightPoint)
        return IntersectSphereAABB(job.pointSphere, bounds);
    return false;
}

void ShadowCasterJob(void* userData, unsigned rangeIndex)
{
    ShadowCasterListJob& job = *static_cast<ShadowCasterListJob*>(userData);
    const JobRange& range = job.ranges[rangeIndex];
    const CullingParameters& parameters = *job.parameters;
    const RendererCullList& list = *job.list;
    // As in the scene culling, each range writes to its own slice, and CombineShadowCasters closes
    // the gaps afterwards.
    int32_t* out = job.casters->indices + range.start;
    int32_t count = 0;
    for (int32_t i = range.start; i < range.start + range.count; ++i)
    {
        const SceneNode& node = list.nodes[i];
        const AABB& bounds = list.bounds[i];
        if (!IntersectAABBFrustum(bounds, parameters.planes, parameters.planeCount))
            continue;
        // This has to run before the tests below: it rejects nodes that wait for removal, whose
        // renderer may be gone, while IsShadowCaster and PassesLocalLightTest read through that
        // pointer.
        if (!IsNodeVisibleWithinDistance(bounds, node, parameters))
            continue;
        if (!IsShadowCaster(job.filter, node, bounds))
            continue;
        if (job.local && !PassesLocalLightTest(job, node, bounds))
            continue;
        out[count++] = i;
    }
    if (!job.local && parameters.customCull != nullptr)
        parameters.customCull(list.nodes, list.bounds, out, count, parameters.customCullUserData);
    job.rangeCounts[rangeIndex] = count;
}

void CombineShadowCasters(void* userData)
{
    ShadowCasterListJob& job = *static_cast<ShadowCasterListJob*>(userData);
    job.casters->count =
        CompactRangeIndices(job.casters->indices, job.ranges, job.rangeCounts, job.rangeCount);
}

// Copies the camera's values into the light's, sets up its planes and schedules one job group over
// the non-empty lists.
void ScheduleShadowCasterJobs(CameraCullingData& data, const CullingParameters& camera, int32_t shadowedIndex,
                              bool bakedCasterSkip)
{
    ShadowedLight& shadowed = data.shadowedLights[shadowedIndex];
    const ActiveLight& light = data.activeLights.lights[(size_t)shadowed.activeLightIndex];
    // Each light gets its own copy because the setup replaces the planes. The jobs point into this
    // copy, so the shadowed light must not move while they run.
    shadowed.parameters = camera;
    SetupShadowCasterCulling(light, data.shadowCullData, shadowed.parameters, shadowed);
    int32_t nonEmpty = 0;
    for (int32_t n = 0; n < kCullListCount; ++n)
        if (camera.lists[n].count > 0)
            ++nonEmpty;
    // With all lists empty the light keeps its entry, but has no jobs and no index buffers.
    if (nonEmpty == 0)
        return;
    shadowed.jobs = new ShadowCasterJobs();
    ShadowCasterFilter filter;
    // A caster's layer must be enabled both in the light's mask and in the camera's.
    filter.cullingMask = light.m_CullingMask & data.shadowCullData.cullingMask;
    filter.skipBakedCasters =
        light.m_Light != nullptr && ShouldSkipBakedCasters(*light.m_Light, bakedCasterSkip);
    filter.view = &data.shadowCullData;
    FenceCollector::Begin(shadowed.fence, nonEmpty);
    for (int32_t n = 0; n < kCullListCount; ++n)
    {
        const RendererCullList& list = shadowed.parameters.lists[n];
        if (list.count <= 0)
            continue;
        VisibleIndexList& casters = shadowed.casters[n];
        casters.count = 0;
        // Room for the whole list is needed, since a range writes at its own start however few
        // nodes pass. FreeShadowedLights releases the buffer.
        casters.capacity = list.count;
        casters.indices =
            static_cast<int32_t*>(TORVO_MALLOC(kMemTempJobAlloc, sizeof(int32_t) * (size_t)list.count));
        ShadowCasterListJob& job = shadowed.jobs->lists[n];
        job.parameters = &shadowed.parameters;
        job.list = &list;
        job.casters = &casters;
        job.filter = filter;
        job.lightType = light.m_Type;
        job.local = light.m_Type != kLightDirectional;
        if (job.local && light.m_Light != nullptr)
        {
            const SharedLightData& values = *light.m_Light;
            Vector4f sphere(light.m_Position.x, light.m_Position.y, light.m_Position.z, light.m_Range);
            const dynamic_array<Vector4f>& spheres = data.activeLights.m_LocalLightSpheres;
            if (light.m_LightIndex >= 0 && light.m_LightIndex < static_cast<int32_t>(spheres.size()))
                sphere = spheres[(size_t)light.m_LightIndex];
            job.pointSphere = Sphere(Vector3f(sphere.x, sphere.y, sphere.z), values.m_Range);
            const float range = values.m_Type == kLightArea ? values.m_AreaRange : values.m_Range;
            Matrix4x4f cone;
            cone.SetPerspectiveCotan(values.m_SpotCotangent, 0.0001f, range);
            // The light shines along its local +z, while the projection looks down -z, so z is
            // mirrored in between. Read from right to left, a world point goes to light space, is
            // mirrored and is then projected.
            Matrix4x4f flip;
            flip.SetScale(Vector3f(1, 1, -1));
            job.spotWorldToClip = cone * flip * values.m_WorldToLocal;
            ExtractProjectionPlanes(job.spotWorldToClip, job.spotPlanes);
        }
        job.rangeCount = CalculateJobChunks(job.ranges, list.count, kMinimumNodesPerShadowCasterJob);
        FenceCollector::AddForEach(shadowed.fence, &ShadowCasterJob, &job, job.rangeCount, JobFence(),
                                   &CombineShadowCasters);
    }
    FenceCollector::Finish(shadowed.fence);
}

bool RendersShadowMap(const ActiveLight& light)
{
    return light.m_LightsView && light.m_CastsShadows && light.m_Light != nullptr &&
           light.m_Light->m_ShadowType != 0;
}

int32_t AddShadowedLight(CameraCullingData& data, int32_t activeIndex)
{
    // The link goes both ways: the entry stores the active light's index and the active light
    // stores the entry's. The array must already have a free entry.
    const int32_t index = data.shadowedLightCount++;
    data.shadowedLights[index].activeLightIndex = activeIndex;
    data.activeLights.lights[(size_t)activeIndex].m_ShadowedLightIndex = index;
    return index;
}
} // namespace

void SetupShadowCasterCulling(const ActiveLight& light, const ShadowCullData& view, CullingParameters& out,
                              ShadowedLight& shadowed)
{
    (void)shadowed; // the caster lists are filled by the light's jobs
    // A directional light is described by its travel direction, the others by their position, as
    // CalculateShadowCasterCullingPlanes expects for each type.
    Vector3f lightVector = light.m_Position;
    if (light.m_Type == kLightDirectional && light.m_Light != nullptr)
        lightVector = light.m_Light->m_LocalToWorld.GetAxisZ();
    // The fraction moves the far ends of the frustum edges back to the shadow distance: 150 out of
    // a projectionFar of 1000 gives 0.15.
    const float farFraction = view.projectionFar > 0.0f ? view.shadowDistance / view.projectionFar : 1.0f;
    Plane planes[kMaxShadowCasterCullingPlanes];
    const int32_t count = CalculateShadowCasterCullingPlanes(
        view.orthographic, view.m_FullPlanes, view.shadowClipToWorld, view.cameraPosition, light.m_Type,
        lightVector, nullptr, planes, 1.0f, farFraction);
    for (int32_t i = 0; i < count; ++i)
        out.planes[i] = planes[i];
    out.planeCount = count;
    // The detail level inputs are the camera's and not the light's, so casters are judged from
    // where the viewer stands.
    out.lodPosition = view.cameraPosition;
    out.lodFieldOfView = view.fieldOfView;
    out.lodOrthoSize = view.orthographicSize;
    out.lodPixelHeight = view.viewHeightPixels;
    out.cullingMask = view.cullingMask;
    if (light.m_Type == kLightDirectional)
        out.cullingViewDirection = -lightVector;
}

void CullDirectionalShadowCasters(int32_t count, const CullingParameters& parameters, CameraCullingData& data)
{
    if (count <= 0 || parameters.renderingPath == 0)
        return;
    for (int32_t i = 0; i < count; ++i)
        ScheduleShadowCasterJobs(data, parameters, i, true);
}

void CullLocalShadowCasters(int32_t first, int32_t end, bool bakedCasterSkip, CameraCullingData& data)
{
    if (end <= first || data.parameters.renderingPath == 0)
        return;
    for (int32_t i = first; i < end; ++i)
        ScheduleShadowCasterJobs(data, data.parameters, i, bakedCasterSkip);
}

void CullShadowCasters(CameraCullingData& data, const CullingParameters& parameters)
{
    ActiveLights& active = data.activeLights;
    const int32_t total = active.GetTotalCount();
    if (total == 0 || !AreShadowsEnabled(true))
        return;
    // Allocated once for the largest possible number of lights, as each is added at most once.
    // Growing the array later would move entries that running jobs already point to.
    data.shadowedLights = new ShadowedLight[(size_t)total];
    data.shadowedLightCount = 0;
    const int32_t directionalEnd =
        active.GetGroupStart(kGroupDirectional) + (int32_t)active.m_DirectionalCount;
    for (int32_t i = active.GetGroupStart(kGroupDirectional); i < directionalEnd; ++i)
        if (RendersShadowMap(active.lights[(size_t)i]))
            AddShadowedLight(data, i);
    // The count at this point separates the two kinds: with two directional lights and three local
    // ones, entries 0 and 1 are scheduled now and entries 2 to 4 by the last call below.
    const int32_t directionalShadowed = data.shadowedLightCount;
    CullDirectionalShadowCasters(directionalShadowed, parameters, data);

    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr || quality->GetCurrent().shadows == 0 || parameters.renderingPath == 0)
        return;
    for (ActiveLightGroup group : {kGroupOnscreenSpot, kGroupOnscreenPoint})
    {
        const int32_t start = active.GetGroupStart(group);
        const int32_t end = start + (int32_t)active.GetGroupCount(group);
        for (int32_t i = start; i < end; ++i)
            if (RendersShadowMap(active.lights[(size_t)i]))
                AddShadowedLight(data, i);
    }
    CullLocalShadowCasters(directionalShadowed, data.shadowedLightCount, true, data);
}

void FreeShadowedLights(CameraCullingData& data)
{
    for (int32_t i = 0; i < data.shadowedLightCount; ++i)
    {
        ShadowedLight& shadowed = data.shadowedLights[i];
        // The jobs write to the records and index buffers, so the fence must be done before either
        // is freed. The resets at the end turn a second call into a no-op.
        shadowed.fence.Sync();
        delete shadowed.jobs;
        shadowed.jobs = nullptr;
        for (VisibleIndexList& list : shadowed.casters)
        {
            if (list.indices != nullptr)
                TORVO_FREE(kMemTempJobAlloc, list.indices);
            list = VisibleIndexList();
        }
    }
    delete[] data.shadowedLights;
    data.shadowedLights = nullptr;
    data.shadowedLightCount = 0;
}
