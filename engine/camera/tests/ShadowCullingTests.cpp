// Shadow caster culling over explicit views: the culling sphere's offset, the shadow range, the caster
// culling planes of directional and local lights, and the per-renderer caster test.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/Camera.h"
#include "engine/camera/RendererScene.h"
#include "engine/camera/ShadowCulling.h"
#include "engine/core/math/Intersection.h"
#include "engine/gfx/GraphicsCaps.h"

namespace
{
// A renderer small enough to be made in bulk: its default constructor lets CasterScene build a
// whole vector of them.
class PlainRenderer : public BaseRenderer
{
public:
    PlainRenderer() : BaseRenderer(0) {}
    // At the origin of the world, with the box as its own.
    void Place(const AABB& box)
    {
        m_Data.m_WorldMatrix = Matrix4x4f(Matrix4x4f::kIdentity);
        m_Data.m_LocalAABB = box;
    }

protected:
    // Left empty so that an update does not overwrite the matrix and box that Place wrote.
    void UpdateTransformInfo() override {}
};

// A camera at the origin looking along +z, 60 degrees, aspect 1, near 1 and far 20.
struct Frustum
{
    Matrix4x4f worldToClip;
    Matrix4x4f clipToWorld;
    // The normals point inwards, so a point inside the frustum has no negative distance to a
    // plane. Index 0 is the left plane, which two tests below rely on.
    Plane planes[6];

    Frustum()
    {
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.0f, 1.0f, 20.0f);
        Matrix4x4f worldToCamera(Matrix4x4f::kIdentity);
        worldToCamera.Get(2, 2) = -1.0f; // the camera looks down its -z
        // The right-hand matrix applies first: world to camera, then the projection. The inverse
        // taken next serves to find the frustum's corners in the world.
        worldToClip = projection * worldToCamera;
        worldToClip.InvertFull(clipToWorld);
        ExtractProjectionPlanes(worldToClip, planes);
    }
};

// Tests a point against inward-facing planes. The tolerance of 0.001 lets points lying on a plane,
// such as the frustum's own corners, count as inside despite rounding. With a count of 0 every
// point is inside, so callers also check the count or a point that must be rejected.
bool InsideAll(const Plane* planes, int32_t count, const Vector3f& p)
{
    for (int32_t i = 0; i < count; ++i)
        if (planes[i].GetDistanceToPoint(p) < -1e-3f)
            return false;
    return true;
}

// Compares normals and not distances, so a frustum plane that was moved along its normal is still
// recognised. The limit 1e-6 is a squared length, which allows a difference of 0.001.
bool IsFrustumPlane(const Frustum& f, const Plane& plane)
{
    for (const Plane& q : f.planes)
        if (SqrMagnitude(q.normal - plane.normal) < 1e-6f)
            return true;
    return false;
}

// Counts the planes whose normal matches none of the six frustum planes; in these tests those are
// the ones built through a frustum edge and the light.
int32_t CountEdgePlanes(const Frustum& f, const Plane* planes, int32_t count)
{
    int32_t edges = 0;
    for (int32_t i = 0; i < count; ++i)
        edges += IsFrustumPlane(f, planes[i]) ? 0 : 1;
    return edges;
}
} // namespace

TEST(ShadowCulling, SphereOffsetFraction)
{
    struct Case
    {
        bool orthographic;
        float fov;
        float expected;
    };
    // The perspective fraction falls in a straight line from 0.4 at 0 degrees to 0 at 180, so 90
    // degrees gives 0.4 * (1 - 90 / 180) = 0.2. Angles outside that range are clamped: 250 acts as
    // 180 and -30 as 0. An orthographic view gives 0.4 whatever the angle.
    const Case cases[] = {
        {true, 60.0f, 0.4f},   {true, 200.0f, 0.4f},  {false, 0.0f, 0.4f},   {false, 90.0f, 0.2f},
        {false, 180.0f, 0.0f}, {false, 250.0f, 0.0f}, {false, -30.0f, 0.4f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.expected, GetShadowSphereOffsetFraction(c.orthographic, c.fov))
            << c.orthographic << " " << c.fov;
}

TEST(ShadowCulling, ShadowRangeWithAndWithoutSphere)
{
    ShadowCullData view;
    view.cameraPosition = Vector3f(0, 0, 0);
    view.viewDir = Vector3f(0, 0, 1);
    view.m_CameraPlaneDistance = 0.0f;
    // The nearest side of the box decides. A centre at 20.5 with extent 1 begins at 19.5, within
    // 20, while a centre at 25 begins at 24 and is out.
    view.shadowDistance = 20.0f;

    // Only the distance plane: a box behind the camera or far to the side is still in range.
    EXPECT_TRUE(IsInShadowRange(view, AABB(Vector3f(0, 0, 20.5f), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IsInShadowRange(view, AABB(Vector3f(0, 0, 25), Vector3f(1, 1, 1))));
    EXPECT_TRUE(IsInShadowRange(view, AABB(Vector3f(0, 0, -100), Vector3f(1, 1, 1))));
    EXPECT_TRUE(IsInShadowRange(view, AABB(Vector3f(500, 0, 5), Vector3f(1, 1, 1))));

    // A sphere of radius 12 centred 8 along the view (offset 0.4 of 20).
    view.hasShadowCullingSphere = true;
    // The radius is what remains of the distance, 20 - 8 = 12, so the sphere ends at z = 20 and
    // just touches the distance limit.
    view.shadowCullingSphere = Vector4f(0, 0, 8, 12);
    // The squared radius is a separate field and is not derived from the sphere here, so the two
    // must be kept in step: 12 * 12 = 144.
    view.shadowCullingRadiusSqr = 144.0f;
    EXPECT_TRUE(IsInShadowRange(view, AABB(Vector3f(0, 0, 8), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IsInShadowRange(view, AABB(Vector3f(0, 0, 25), Vector3f(1, 1, 1))));
    // The same box passed the distance plane above; now the sphere rejects it. The last check has
    // its centre 13 from the sphere's centre, beyond the radius, but its extent of 2 brings it to
    // 11.
    EXPECT_FALSE(IsInShadowRange(view, AABB(Vector3f(500, 0, 5), Vector3f(1, 1, 1))));
    // Centre outside, box reaching in.
    EXPECT_TRUE(IsInShadowRange(view, AABB(Vector3f(0, 13, 8), Vector3f(2, 2, 2))));
}

TEST(ShadowCulling, DirectionalCasterPlanesHoldTheFrustumAndWhatLiesTowardsTheLight)
{
    const Frustum f;
    // Light straight down, light at a slant, light along the view, and light coming mostly from
    // ahead of the camera. They differ in which frustum planes face the light and so in which
    // edges need a plane.
    const Vector3f lightDirections[] = {Vector3f(0, -1, 0), Normalize(Vector3f(1, -1, 0.5f)),
                                        Vector3f(0, 0, 1), Normalize(Vector3f(-0.3f, 0.2f, -1))};
    for (const Vector3f& dir : lightDirections)
    {
        Plane planes[kMaxShadowCasterCullingPlanes];
        const int32_t count =
            CalculateShadowCasterCullingPlanes(false, f.planes, f.clipToWorld, Vector3f(0, 0, 0),
                                               kLightDirectional, dir, nullptr, planes, 1.0f, 1.0f);
        // InsideAll accepts any point when there are no planes, so an empty result would pass the
        // corner checks below.
        ASSERT_GT(count, 0);
        ASSERT_LE(count, kMaxShadowCasterCullingPlanes);
        Vector3f corners[8];
        GetFrustumCorners(f.clipToWorld, corners);
        for (const Vector3f& c : corners)
        {
            // Every corner of the frustum, and points up the light ray from it, can cast into it.
            EXPECT_TRUE(InsideAll(planes, count, c));
            // dir is the way the light travels, so subtracting it moves towards the light. For the
            // first direction the point ends 50 above the corner, well outside the frustum; a kept
            // plane on the light's side would wrongly reject it.
            EXPECT_TRUE(InsideAll(planes, count, c - dir * 50.0f));
        }
        // Down the light ray from the whole frustum nothing can cast back into it.
        EXPECT_FALSE(InsideAll(planes, count, Vector3f(0, 0, 10) + dir * 200.0f));
    }
}

// A light that lies almost on a side plane gives that side no reliable edge plane, because light
// and edge are then nearly in one plane. The frustum plane itself must still be among the results.
TEST(ShadowCulling, LocalLightOnAFrustumPlaneKeepsItButFormsNoEdgeWithIt)
{
    const Frustum f;
    const Plane& left = f.planes[0];
    // Behind the near plane (outside it), inside bottom, right and top, and at distance s from the left.
    const Vector3f base(0, 0, 0.5f);
    struct Case
    {
        // Signed distance of the light from the left plane; a negative value is outside the
        // frustum.
        float s;
        int32_t expectedEdges;
    };
    // On the plane the left side is unusable for edges; a clear margin makes it usable.
    const Case cases[] = {{0.005f, 3}, {-0.005f, 3}, {0.1f, 4}};
    for (const Case& c : cases)
    {
        // Slides base along the plane's normal until its distance is s. base is 0.5 * sin(30
        // degrees) = 0.25 from the left plane, so s = 0.1 shifts it by 0.15. The assertion after
        // it confirms the position.
        const Vector3f light = base - left.normal * (left.GetDistanceToPoint(base) - c.s);
        ASSERT_NEAR(c.s, left.GetDistanceToPoint(light), 1e-4f);
        Plane planes[kMaxShadowCasterCullingPlanes];
        const int32_t count =
            CalculateShadowCasterCullingPlanes(false, f.planes, f.clipToWorld, Vector3f(0, 0, 0), kLightPoint,
                                               light, nullptr, planes, 1.0f, 1.0f);
        // The near plane has the light behind it and is dropped, which leaves five frustum planes.
        // Each usable side adds one plane through its edge with the near plane: 5 + 4 = 9 with a
        // clear margin, 5 + 3 = 8 when the left side is unusable.
        EXPECT_EQ(5 + c.expectedEdges, count) << c.s;
        EXPECT_EQ(c.expectedEdges, CountEdgePlanes(f, planes, count)) << c.s;
        // The left plane is kept, moved out to pass through a light just outside it.
        bool foundLeft = false;
        // Looks the plane up by its normal, since its distance may have changed. For s = -0.005
        // the original plane would give -0.005 and fail the -0.0001 limit, so the case passes only
        // if the plane was moved. The flag catches a plane that is absent, for which the loop
        // would check nothing.
        for (int32_t i = 0; i < count; ++i)
            if (SqrMagnitude(planes[i].normal - left.normal) < 1e-6f)
            {
                foundLeft = true;
                EXPECT_GE(planes[i].GetDistanceToPoint(light), -1e-4f) << c.s;
            }
        EXPECT_TRUE(foundLeft) << c.s;
    }
}

// The skip array takes planes out of the result but not out of the edge search. Dropping their
// edges as well would let casters through that cannot shadow the view.
TEST(ShadowCulling, SkippedPlanesAreNotKeptButStillFormEdges)
{
    const Frustum f;
    const Vector3f light(0, 0, 0.5f); // behind the near plane, inside the sides
    Plane all[kMaxShadowCasterCullingPlanes];
    const int32_t allCount = CalculateShadowCasterCullingPlanes(
        false, f.planes, f.clipToWorld, Vector3f(0, 0, 0), kLightSpot, light, nullptr, all, 1.0f, 1.0f);
    // Skips planes 0 and 5. The light is inside both, so both were kept in the first run and the
    // count must fall by exactly two, from 5 + 4 to 3 + 4.
    const bool skip[6] = {true, false, false, false, false, true};
    Plane some[kMaxShadowCasterCullingPlanes];
    const int32_t someCount = CalculateShadowCasterCullingPlanes(
        false, f.planes, f.clipToWorld, Vector3f(0, 0, 0), kLightSpot, light, skip, some, 1.0f, 1.0f);
    EXPECT_EQ(allCount - 2, someCount);
    EXPECT_EQ(CountEdgePlanes(f, all, allCount), CountEdgePlanes(f, some, someCount));
    EXPECT_EQ(4, CountEdgePlanes(f, some, someCount));
}

// Changes one condition at a time and puts it back, so that every refusal has a single cause. The
// filter holds a pointer to view, which is why changes to view further down take effect without
// setting it again.
TEST(ShadowCulling, CasterTest)
{
    PlainRenderer renderer;
    SceneNode node;
    node.renderer = &renderer;
    // Layer 4 ties the node to bit 4 of the culling mask and to entry 4 of the per-layer distances
    // used below.
    node.layer = 4;
    ShadowCullData view;
    view.cameraPosition = Vector3f(0, 0, 0);
    view.viewDir = Vector3f(0, 0, 1);
    const AABB near(Vector3f(0, 0, 5), Vector3f(1, 1, 1));
    const AABB far(Vector3f(0, 0, 30), Vector3f(1, 1, 1));
    // Depth along the view is 5, but the straight distance is about 30. This is the box on which
    // planar and spherical layer culling disagree.
    const AABB farSide(Vector3f(30, 0, 5), Vector3f(1, 1, 1));

    ShadowCasterFilter filter;
    filter.view = &view;
    EXPECT_TRUE(IsShadowCaster(filter, node, near));

    // Clears bit 4 and leaves the other layers on, so the refusal must come from the node's layer.
    filter.cullingMask = ~(1u << 4);
    EXPECT_FALSE(IsShadowCaster(filter, node, near));
    filter.cullingMask = 0xFFFFFFFFu;

    renderer.SetCastShadows(0);
    EXPECT_FALSE(IsShadowCaster(filter, node, near));
    renderer.SetCastShadows(1);

    // A lightmapped renderer casts for a realtime light only.
    renderer.m_LightmapIndex = 2;
    EXPECT_TRUE(IsShadowCaster(filter, node, near));
    // Stays on for the rest of the test, so the later acceptances also show that a renderer
    // without lightmaps is not skipped.
    filter.skipBakedCasters = true;
    EXPECT_FALSE(IsShadowCaster(filter, node, near));
    // 0xFFFF is the index of a renderer without a lightmap, while 0 is a real one. With the baked
    // index off and the dynamic index at 0 the renderer still counts as lightmapped; it casts
    // again once both are 0xFFFF.
    renderer.m_LightmapIndex = 0xFFFF;
    renderer.m_LightmapIndexDynamic = 0;
    EXPECT_FALSE(IsShadowCaster(filter, node, near));
    renderer.m_LightmapIndexDynamic = 0xFFFF;
    EXPECT_TRUE(IsShadowCaster(filter, node, near));

    // Per-layer cull distance 20: planar keeps the box far to the side, spherical does not.
    view.layerCullDistances[4] = 20.0f;
    EXPECT_TRUE(IsShadowCaster(filter, node, near));
    EXPECT_FALSE(IsShadowCaster(filter, node, far));
    EXPECT_TRUE(IsShadowCaster(filter, node, farSide));
    view.layerCullSpherical = true;
    EXPECT_FALSE(IsShadowCaster(filter, node, farSide));
    EXPECT_TRUE(IsShadowCaster(filter, node, near));
}

TEST(ShadowCulling, BakedCasterSkip)
{
    struct Case
    {
        LightType type;
        int32_t bakeIndex;
        int32_t bakeMode;
        bool requested;
        bool expected;
    };
    // Skipping needs a directional or spot light, a bake index of 0 or more, mixed mode and the
    // request. Rows three to six each differ from the first in one of these, so each condition is
    // shown to matter alone.
    const Case cases[] = {
        {kLightDirectional, 0, kLightBakeMixed, true, true},
        {kLightSpot, 3, kLightBakeMixed, true, true},
        {kLightDirectional, 0, kLightBakeMixed, false, false},
        {kLightDirectional, -1, kLightBakeMixed, true, false},
        {kLightDirectional, 0, kLightBakeRealtime, true, false},
        {kLightArea, 0, kLightBakeMixed, true, false},
    };
    for (const Case& c : cases)
    {
        SharedLightData* light = SharedLightData::Create();
        light->m_Type = c.type;
        light->m_BakeIndex = c.bakeIndex;
        light->m_BakeMode = c.bakeMode;
        EXPECT_EQ(c.expected, ShouldSkipBakedCasters(*light, c.requested)) << c.type << " " << c.bakeIndex;
        // Create hands out a reference that the test owns, so every row gives its light back.
        light->Release();
    }
}

TEST(ShadowCulling, DeviceSupportsShadowsNeedsEveryCapability)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // A copy of the whole struct, not a reference, because caps refers to state shared with other
    // tests.
    const GraphicsCaps saved = caps;
    // Precondition for the loop: if shadows were unsupported from the start, switching a flag off
    // would prove nothing.
    EXPECT_TRUE(DeviceSupportsShadows());
    bool GraphicsCaps::*flags[] = {&GraphicsCaps::hasRenderTextures, &GraphicsCaps::hasNativeShadowMap,
                                   &GraphicsCaps::hasRenderTargetCube, &GraphicsCaps::hasNativeDepthTexture};
    for (bool GraphicsCaps::*flag : flags)
    {
        // Restoring first means that one flag at a time is off. Otherwise the flags would pile up,
        // and from the second pass on an earlier one could cause the refusal.
        caps = saved;
        caps.*flag = false;
        EXPECT_FALSE(DeviceSupportsShadows());
        EXPECT_FALSE(AreShadowsEnabled(false));
    }
    caps = saved;
}

namespace
{
// One directional light shining straight down on the frustum of `Frustum`, and a static list of
// renderers around it.
struct CasterScene
{
    Frustum frustum;
    // The culling data keeps raw pointers into these vectors: nodes point at renderers, and the
    // static list points at bounds and nodes. They must not be resized after construction, and a
    // copied scene would still point into the original.
    std::vector<PlainRenderer> renderers;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    CameraCullingData data;

    explicit CasterScene(const std::vector<AABB>& boxes)
        : renderers(boxes.size()), nodes(boxes.size()), bounds(boxes)
    {
        for (size_t i = 0; i < boxes.size(); ++i)
            nodes[i].renderer = &renderers[i];
        ShadowCullData& view = data.shadowCullData;
        view.cameraPosition = Vector3f(0, 0, 0);
        view.viewDir = Vector3f(0, 0, 1);
        view.shadowDistance = 20.0f;
        view.projectionFar = 20.0f;
        view.shadowClipToWorld = frustum.clipToWorld;
        // The full planes and the shadow planes are the same frustum here, so a test does not
        // depend on which of the two sets a culling step reads.
        for (int32_t i = 0; i < 6; ++i)
            view.m_FullPlanes[i] = view.m_ShadowPlanes[i] = frustum.planes[i];
        CullingParameters& parameters = data.parameters;
        parameters.layerCullMode = kLayerCullSpherical;
        parameters.lists[kCullListStatic] = {bounds.data(), nodes.data(), static_cast<int32_t>(nodes.size())};

        SharedLightData* light = SharedLightData::Create();
        light->m_Type = kLightDirectional;
        light->m_ShadowType = 1;
        Matrix4x4f down(Matrix4x4f::kIdentity); // z axis (0, -1, 0)
        // Get takes the row and then the column. Column 2 becomes (0, -1, 0) and column 1 becomes
        // (0, 0, 1), a quarter turn about x with the axes still at right angles.
        down.Get(1, 1) = 0.0f;
        down.Get(2, 1) = 1.0f;
        down.Get(1, 2) = -1.0f;
        down.Get(2, 2) = 0.0f;
        light->m_LocalToWorld = down;
        ActiveLight record;
        record.m_Light = light;
        record.m_Type = kLightDirectional;
        record.m_CullingMask = 0xFFFFFFFFu;
        record.m_CastsShadows = true;
        record.m_LightsView = true;
        data.activeLights.Append(record);
        // Raised by hand next to the append, so that the count agrees with the one directional
        // record in the list.
        ++data.activeLights.m_DirectionalCount;
        data.shadowedLights = new ShadowedLight[1];
        // Links the shadowed light to the active light record by index; record 0 is the one just
        // appended.
        data.shadowedLights[0].activeLightIndex = 0;
        data.shadowedLightCount = 1;
    }

    // Returns the static casters as indices into the box list given to the constructor. It waits
    // on the fence first, since the list is filled by jobs and is not complete before they end.
    std::vector<int32_t> Casters()
    {
        ShadowedLight& shadowed = data.shadowedLights[0];
        shadowed.fence.Sync();
        const VisibleIndexList& list = shadowed.casters[kCullListStatic];
        return std::vector<int32_t>(list.indices, list.indices + list.count);
    }
};
} // namespace

TEST(ShadowCulling, DirectionalCasterJobsKeepWhatCanShadowTheView)
{
    const std::vector<AABB> boxes = {
        AABB(Vector3f(0, 0, 10), Vector3f(1, 1, 1)),   // in view
        AABB(Vector3f(0, 30, 10), Vector3f(1, 1, 1)),  // above the view, towards the light
        AABB(Vector3f(0, -40, 10), Vector3f(1, 1, 1)), // below the view
        AABB(Vector3f(0, 0, 10), Vector3f(1, 1, 1)),   // in view, casts no shadows
        AABB(Vector3f(0, 0, 10), Vector3f(1, 1, 1)),   // in view, lightmapped
    };
    struct Case
    {
        int32_t bakeMode;
        int32_t bakeIndex;
        std::vector<int32_t> expected;
    };
    // Box 3 is out in both rows because it casts no shadows, and box 2 because its shadow falls
    // away from the view. Box 4 tells the rows apart: a realtime light still needs the lightmapped
    // caster, while a mixed light with a bake index skips it.
    const Case cases[] = {{kLightBakeRealtime, -1, {0, 1, 4}}, {kLightBakeMixed, 0, {0, 1}}};
    for (const Case& c : cases)
    {
        CasterScene scene(boxes);
        scene.renderers[3].SetCastShadows(0);
        scene.renderers[4].m_LightmapIndex = 1;
        scene.data.activeLights.lights[0].m_Light->m_BakeMode = c.bakeMode;
        scene.data.activeLights.lights[0].m_Light->m_BakeIndex = c.bakeIndex;
        CullDirectionalShadowCasters(1, scene.data.parameters, scene.data);
        // Shows that the planes were computed and stored with the light, and that the result does
        // not come from an empty plane set.
        EXPECT_TRUE(scene.data.shadowedLights[0].parameters.planeCount > 0);
        EXPECT_EQ(c.expected, scene.Casters()) << c.bakeMode;
    }
}

// Three separate ways to have no work, each with a fresh scene: a light count of 0, a rendering
// path of 0 and an empty renderer list. No job may hang on the fence in any of them.
TEST(ShadowCulling, NothingToCullSchedulesNoJobs)
{
    const std::vector<AABB> boxes = {AABB(Vector3f(0, 0, 10), Vector3f(1, 1, 1))};
    {
        CasterScene scene(boxes);
        CullDirectionalShadowCasters(0, scene.data.parameters, scene.data);
        EXPECT_FALSE(scene.data.shadowedLights[0].fence.HasJob());
    }
    {
        CasterScene scene(boxes);
        scene.data.parameters.renderingPath = 0;
        CullDirectionalShadowCasters(1, scene.data.parameters, scene.data);
        EXPECT_FALSE(scene.data.shadowedLights[0].fence.HasJob());
    }
    {
        CasterScene scene(boxes);
        scene.data.parameters.lists[kCullListStatic] = RendererCullList();
        CullDirectionalShadowCasters(1, scene.data.parameters, scene.data);
        EXPECT_FALSE(scene.data.shadowedLights[0].fence.HasJob());
        // With no job to fill it, the caster list must itself read as empty.
        EXPECT_EQ(0, scene.data.shadowedLights[0].casters[kCullListStatic].count);
    }
}

TEST(ShadowCulling, LocalCasterJobsKeepWhatTheLightReaches)
{
    const std::vector<AABB> boxes = {
        AABB(Vector3f(0, 0, 10), Vector3f(0.5f, 0.5f, 0.5f)), // ahead of both lights
        AABB(Vector3f(0, 0, 17), Vector3f(0.5f, 0.5f, 0.5f)), // beyond their range
        AABB(Vector3f(3, 0, 7), Vector3f(0.5f, 0.5f, 0.5f)),  // beside the spot's cone, in the point's range
        AABB(Vector3f(0, 0, 3), Vector3f(0.5f, 0.5f, 0.5f)),  // behind the spot, in the point's range
    };
    struct Case
    {
        LightType type;
        std::vector<int32_t> expected;
    };
    // The light is at z = 5 with range 6, so it reaches z = 11. Box 1 begins at 16.5 and is out
    // for both types. Box 2 is about 3.6 away, within the point light's range, but at z = 7 the
    // spot's cone is just 2 * tan(15 degrees) = 0.54 wide from its axis. Box 3 is 2 behind the
    // light, which the point light reaches and the spot does not.
    const Case cases[] = {{kLightSpot, {0}}, {kLightPoint, {0, 2, 3}}};
    for (const Case& c : cases)
    {
        CasterScene scene(boxes);
        // Gives the renderers the same boxes as the bounds list, so that both sources describe the
        // same object.
        for (size_t i = 0; i < boxes.size(); ++i)
            scene.renderers[i].Place(boxes[i]);
        ActiveLight& record = scene.data.activeLights.lights[0];
        SharedLightData& light = *record.m_Light;
        // CasterScene sets up a directional light. Type and range are held both in the shared
        // light and in its active record, and both are changed here so that they agree.
        light.m_Type = c.type;
        light.m_Range = 6.0f;
        light.m_SpotCotangent = 1.0f / std::tan(15.0f * 3.14159265f / 180.0f);
        light.m_LocalToWorld = Matrix4x4f(Matrix4x4f::kIdentity);
        light.m_LocalToWorld.Get(2, 3) = 5.0f; // at (0, 0, 5), facing +z
        // Must follow the position change above, or the inverse would belong to a light at the
        // origin.
        light.m_LocalToWorld.InvertFull(light.m_WorldToLocal);
        record.m_Type = c.type;
        record.m_Position = Vector3f(0, 0, 5);
        record.m_Range = 6.0f;
        CullLocalShadowCasters(0, 1, true, scene.data);
        EXPECT_EQ(c.expected, scene.Casters()) << c.type;
    }
}

// The far fraction shortens the volume that the edge planes enclose, without touching the frustum
// planes passed in.
TEST(ShadowCulling, OrthographicEdgesEndAtTheFarFraction)
{
    Matrix4x4f projection;
    // A box from -5 to 5 across and from z = 1 to z = 21 once the view is turned to look along +z.
    projection.SetOrtho(-5, 5, -5, 5, 1, 21);
    Matrix4x4f worldToCamera(Matrix4x4f::kIdentity);
    worldToCamera.Get(2, 2) = -1.0f;
    const Matrix4x4f worldToClip = projection * worldToCamera;
    Matrix4x4f clipToWorld;
    ASSERT_TRUE(worldToClip.InvertFull(clipToWorld));
    Plane frustum[6];
    ExtractProjectionPlanes(worldToClip, frustum);
    const Vector3f down(0, -1, 0);
    struct Case
    {
        float farFraction;
        bool keepsTheFarPart;
    };
    // The far distance is 21: a half puts the edge planes' far end at 10.5.
    const Case cases[] = {{1.0f, true}, {0.5f, false}};
    for (const Case& c : cases)
    {
        Plane planes[kMaxShadowCasterCullingPlanes];
        const int32_t count =
            CalculateShadowCasterCullingPlanes(true, frustum, clipToWorld, Vector3f(0, 0, 0),
                                               kLightDirectional, down, nullptr, planes, 1.0f, c.farFraction);
        // The first point is inside the view. The second is 30 up the light ray from the view and
        // can shadow it; the third is below the view, where its shadow falls away. These three
        // hold for both fractions.
        EXPECT_TRUE(InsideAll(planes, count, Vector3f(0, 3, 5))) << c.farFraction;
        EXPECT_TRUE(InsideAll(planes, count, Vector3f(0, 30, 5))) << c.farFraction;
        EXPECT_FALSE(InsideAll(planes, count, Vector3f(0, -30, 5))) << c.farFraction;
        // z = 15 is inside the frustum, which ends at 21, so the full fraction keeps it. At a half
        // the edge planes end at 10.5 and the point is rejected.
        EXPECT_EQ(c.keepsTheFarPart, InsideAll(planes, count, Vector3f(0, 3, 15))) << c.farFraction;
    }
}
