// Shadow map sizes per light type, the video-memory budget and a directional light's cascade splits.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/camera/ShadowMapSetup.h"
#include "engine/objects/tests/support/LogCapture.h"

namespace
{
ShadowMapSizeInput SizeInput(LightType type, int32_t custom, int32_t shift, int32_t memoryMB)
{
    ShadowMapSizeInput in;
    in.type = type;
    in.customResolution = custom;
    in.resolutionShift = shift;
    in.viewportWidth = 1024.0f;
    in.viewportHeight = 768.0f;
    in.rectWidth = 0.5f;
    in.rectHeight = 0.25f;
    in.videoMemoryMB = memoryMB;
    return in;
}
} // namespace

TEST(ShadowMapSetup, MapSizePerLightTypeResolutionAndMemory)
{
    struct Case
    {
        LightType type;
        int32_t custom, shift, memoryMB, expected;
    };
    const Case cases[] = {
        // Custom resolutions round up to a power of two, without the shift, and meet the minimum.
        {kLightDirectional, 100, 3, 512, 128},
        {kLightSpot, 100, 3, 512, 128},
        {kLightDirectional, 1, 0, 512, 32},
        {kLightSpot, 1, 0, 512, 16},
        {kLightPoint, 1, 0, 512, 16},
        // Directional: P(1024 x 3.8) = 4096, capped at 4096, or 2048 below 480 MB; the shift halves.
        {kLightDirectional, 0, 0, 512, 4096},
        {kLightDirectional, 0, 0, 256, 2048},
        {kLightDirectional, 0, 1, 512, 2048},
        {kLightDirectional, 0, 3, 512, 512},
        // Spot: P(2 x max(512, 192)) = 1024.
        {kLightSpot, 0, 0, 512, 1024},
        {kLightSpot, 0, 3, 512, 128},
        {kLightSpot, 5000, 0, 512, 2048},
        {kLightSpot, 5000, 0, 256, 1024},
        // Point: P(512) = 512; caps 1024, or 512 below 480 MB.
        {kLightPoint, 0, 0, 512, 512},
        {kLightPoint, 5000, 0, 512, 1024},
        {kLightPoint, 5000, 0, 256, 512},
        {kLightPoint, 0, 6, 512, 16},
        {kLightArea, 0, 0, 512, 128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateShadowMapSize(SizeInput(c.type, c.custom, c.shift, c.memoryMB)), c.expected)
            << "type " << c.type << " custom " << c.custom << " shift " << c.shift << " memory "
            << c.memoryMB;

    ShadowMapSizeInput small = SizeInput(kLightDirectional, 0, 0, 512);
    small.maxRenderTextureSize = 1024;
    EXPECT_EQ(CalculateShadowMapSize(small), 1024);
    ShadowMapSizeInput cube = SizeInput(kLightPoint, 5000, 0, 512);
    cube.maxCubeMapSize = 256;
    EXPECT_EQ(CalculateShadowMapSize(cube), 256);
}

TEST(ShadowMapSetup, MemoryBudgetHalvesTheMapAndWarnsOnceWhenNothingIsLeft)
{
    // 512 MB with 100 MB allocated: 0.3 x (524288 - 102400) KB.
    EXPECT_EQ(CalculateShadowMapBudgetKB(512, int64_t{100} * 1024 * 1024), 126566);

    int32_t width = 4096, height = 4096;
    ApplyShadowMapBudget(126566, false, width, height);
    EXPECT_EQ(width, 4096); // 65536 KB fits
    ApplyShadowMapBudget(20000, false, width, height);
    EXPECT_EQ(width, 2048); // 16384 KB is the first below 20000
    EXPECT_EQ(height, 2048);
    int32_t cubeSize = 1024, cubeHeight = 1024;
    ApplyShadowMapBudget(20000, true, cubeSize, cubeHeight);
    EXPECT_EQ(cubeSize, 512); // 24576 KB as six faces does not fit; 6144 KB does
    cubeSize = cubeHeight = 2048;
    ApplyShadowMapBudget(30000, true, cubeSize, cubeHeight);
    EXPECT_EQ(cubeSize, 1024);

    // Allocations beyond what the device reports leave no budget: the map halves down to nothing (and
    // is refused below 5 pixels), with one warning for the run rather than a silent loss of shadows.
    objects_test::LogCapture log;
    const int32_t none = CalculateShadowMapBudgetKB(256, int64_t{300} * 1024 * 1024);
    EXPECT_LE(none, 0);
    width = height = 2048;
    ApplyShadowMapBudget(none, false, width, height);
    EXPECT_LT(width, 5);
    EXPECT_LT(height, 5);
    EXPECT_LE(CalculateShadowMapBudgetKB(0, 0), 0);
    EXPECT_EQ(log.Count("no free video memory for shadow maps"), 1u);
}

TEST(ShadowMapSetup, CascadeSplitsAndTheEntriesPastTheLast)
{
    ShadowCascadeInput in;
    in.nearClip = 0.0f;
    in.shadowDistance = 100.0f;

    in.cascades = 1;
    ShadowCascadeSplits one = CalculateShadowCascadeSplits(in);
    EXPECT_EQ(one.count, 1);
    const float expectedOne[5] = {0.0f, 100.0f, 101.0f, 102.01f, 103.0301f};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_NEAR(one.distances[i], expectedOne[i], 1e-3f) << i;

    in.cascades = 2;
    ShadowCascadeSplits two = CalculateShadowCascadeSplits(in);
    EXPECT_EQ(two.count, 2);
    EXPECT_NEAR(two.distances[1], 100.0f / 3.0f, 1e-3f);
    EXPECT_NEAR(two.distances[2], 100.0f, 1e-3f);
    EXPECT_NEAR(two.distances[3], 101.0f, 1e-3f);
    EXPECT_NEAR(two.normalized[3], 1.01f, 1e-5f);

    in.cascades = 4;
    ShadowCascadeSplits four = CalculateShadowCascadeSplits(in);
    EXPECT_EQ(four.count, 4);
    const float expectedFour[5] = {0.0f, 100.0f / 15.0f, 300.0f / 15.0f, 700.0f / 15.0f, 100.0f};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_NEAR(four.distances[i], expectedFour[i], 1e-3f) << i;

    // An orthographic camera, cascades switched off for the tier, and local lights get one slice.
    ShadowCascadeInput ortho = in;
    ortho.orthographic = true;
    EXPECT_EQ(CalculateShadowCascadeSplits(ortho).count, 1);
    ShadowCascadeInput off = in;
    off.useCascadedShadowMaps = false;
    EXPECT_EQ(CalculateShadowCascadeSplits(off).count, 1);
    ShadowCascadeInput spot = in;
    spot.type = kLightSpot;
    ShadowCascadeSplits spotSplits = CalculateShadowCascadeSplits(spot);
    EXPECT_EQ(spotSplits.count, 1);
    EXPECT_NEAR(spotSplits.distances[1], 100.0f, 1e-3f);
}

TEST(ShadowMapSetup, SpotAndPointLightMatricesLookDownTheLight)
{
    SharedLightValues light;
    light.m_Range = 20.0f;
    light.m_SpotAngle = 90.0f;
    light.m_ShadowNearPlane = 0.05f;
    EXPECT_FLOAT_EQ(GetLocalShadowNearPlane(20.0f, 0.05f), 0.1f);
    EXPECT_FLOAT_EQ(GetLocalShadowNearPlane(2.0f, 0.01f), 0.02f);
    EXPECT_FLOAT_EQ(GetLocalShadowNearPlane(2.0f, 0.5f), 0.5f);

    // A spot light at (1, 2, 3) facing +z: a point ahead maps to the middle of the map; the range's end
    // to depth 1; a point on the cone's edge to the map's edge.
    light.m_LocalToWorld.SetTranslate(Vector3f(1, 2, 3));
    light.m_WorldToLocal.SetTranslate(Vector3f(-1, -2, -3));
    const SpotShadowMatrices spot = CalculateSpotShadowMatrices(light);
    Vector3f ahead;
    ASSERT_TRUE(spot.worldToShadow.PerspectiveMultiplyPoint3(Vector3f(1, 2, 13), ahead));
    EXPECT_NEAR(ahead.x, 0.5f, 1e-5f);
    EXPECT_NEAR(ahead.y, 0.5f, 1e-5f);
    EXPECT_GT(ahead.z, 0.0f);
    EXPECT_LT(ahead.z, 1.0f);
    Vector3f end;
    ASSERT_TRUE(spot.worldToShadow.PerspectiveMultiplyPoint3(Vector3f(1, 2, 23), end));
    EXPECT_NEAR(end.z, 1.0f, 1e-4f);
    Vector3f edge;
    ASSERT_TRUE(spot.worldToShadow.PerspectiveMultiplyPoint3(Vector3f(6, 2, 8), edge));
    EXPECT_NEAR(edge.x, 1.0f, 1e-4f);

    // Each cube face looks along its direction, the six directions being the six axes.
    const PointShadowFaces faces = CalculatePointShadowFaces(light);
    const Vector3f directions[6] = {Vector3f(1, 0, 0),  Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                    Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
    for (int32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(faces.direction[i], directions[i]) << "face " << i;
        const Matrix4x4f worldToClip = faces.projection[i] * faces.view[i];
        Vector3f centre;
        ASSERT_TRUE(worldToClip.PerspectiveMultiplyPoint3(Vector3f(1, 2, 3) + directions[i] * 5.0f, centre));
        EXPECT_NEAR(centre.x, 0.0f, 1e-5f) << "face " << i;
        EXPECT_NEAR(centre.y, 0.0f, 1e-5f) << "face " << i;
        EXPECT_GT(centre.z, -1.0f) << "face " << i;
        EXPECT_LT(centre.z, 1.0f) << "face " << i;
        Vector3f far;
        ASSERT_TRUE(worldToClip.PerspectiveMultiplyPoint3(Vector3f(1, 2, 3) + directions[i] * 20.2f, far));
        EXPECT_NEAR(far.z, 1.0f, 1e-4f) << "face " << i;
    }
}

TEST(ShadowMapSetup, CascadeTilesAndSlotsOfFailedCascades)
{
    int32_t columns = 0, rows = 0;
    GetShadowCascadeGrid(4, columns, rows);
    EXPECT_EQ(columns * 10 + rows, 22);
    GetShadowCascadeGrid(2, columns, rows);
    EXPECT_EQ(columns * 10 + rows, 21);
    GetShadowCascadeGrid(1, columns, rows);
    EXPECT_EQ(columns * 10 + rows, 11);

    // Four cascades, the second of which found no receivers: the others land in their quarter of the
    // map and the second's slot copies the first's.
    Matrix4x4f slots[kMaxShadowCascades];
    for (Matrix4x4f& m : slots)
        m.SetIdentity();
    const bool valid[kMaxShadowCascades] = {true, false, true, true};
    TileShadowCascadeMatrices(valid, 4, slots);
    const Vector3f corner(1, 1, 0.5f);
    const Vector3f expected[kMaxShadowCascades] = {Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0.5f, 0.5f, 0.5f),
                                                   Vector3f(0.5f, 1.0f, 0.5f), Vector3f(1.0f, 1.0f, 0.5f)};
    for (int32_t i = 0; i < kMaxShadowCascades; ++i)
        EXPECT_EQ(slots[i].MultiplyPoint3(corner), expected[i]) << "slot " << i;

    // Two cascades: the unused slots take the first cascade's tile (the left half).
    for (Matrix4x4f& m : slots)
        m.SetIdentity();
    const bool two[kMaxShadowCascades] = {true, true, false, false};
    TileShadowCascadeMatrices(two, 2, slots);
    EXPECT_EQ(slots[1].MultiplyPoint3(corner), Vector3f(1.0f, 1.0f, 0.5f));
    EXPECT_EQ(slots[2].MultiplyPoint3(corner), Vector3f(0.5f, 1.0f, 0.5f));
    EXPECT_EQ(slots[3].MultiplyPoint3(corner), Vector3f(0.5f, 1.0f, 0.5f));

    // No valid cascade leaves every slot zero.
    const bool none[kMaxShadowCascades] = {false, false, false, false};
    TileShadowCascadeMatrices(none, 4, slots);
    for (const Matrix4x4f& m : slots)
        EXPECT_EQ(m.MultiplyPoint3(corner), Vector3f(0, 0, 0));
}

TEST(ShadowMapSetup, FormatAndLayoutOrRefusal)
{
    struct Case
    {
        bool gles, cube, native;
        uint32_t mask;
        LightType type;
        int32_t expected;
    };
    const Case cases[] = {
        {false, true, true, 0xFFFFFFFFu, kLightDirectional, 3},
        {false, true, false, 0xFFFFFFFFu, kLightSpot, 1},
        {false, true, true, 0xFFFFFFFFu, kLightPoint, 14},
        {false, true, true, 1u << 12 | 1u << 15, kLightPoint, 12},
        {false, true, true, 1u << 15, kLightPoint, 15},
        {false, true, true, 1u << 0, kLightPoint, -1},
        {true, true, true, 1u << 0, kLightPoint, 0},
        {true, true, true, 1u << 14, kLightPoint, -1},
        {false, false, true, 0xFFFFFFFFu, kLightPoint, -1},
    };
    for (const Case& c : cases)
    {
        ShadowMapDeviceInput device;
        device.openGLES = c.gles;
        device.renderToCubemap = c.cube;
        device.nativeShadowMap = c.native;
        device.renderTextureFormatMask = c.mask;
        EXPECT_EQ(ChooseShadowMapFormat(device, c.type), c.expected)
            << "gles " << c.gles << " cube " << c.cube << " mask " << c.mask << " type " << c.type;
    }

    const ShadowMapDeviceInput device;
    ShadowMapLayout layout;
    ASSERT_TRUE(CalculateShadowMapLayout(device, kLightDirectional, 2048, 2, 1 << 20, layout));
    EXPECT_EQ(layout.width, 2048);
    EXPECT_EQ(layout.height, 1024);
    ASSERT_TRUE(CalculateShadowMapLayout(device, kLightDirectional, 2048, 4, 1 << 20, layout));
    EXPECT_EQ(layout.height, 2048);
    ASSERT_TRUE(CalculateShadowMapLayout(device, kLightPoint, 512, 1, 1 << 20, layout));
    EXPECT_TRUE(layout.cube);
    EXPECT_EQ(layout.height, 512);
    // A budget that leaves under 5 pixels refuses the map.
    EXPECT_FALSE(CalculateShadowMapLayout(device, kLightDirectional, 2048, 1, 0, layout));
    ShadowMapDeviceInput noCube;
    noCube.renderToCubemap = false;
    EXPECT_FALSE(CalculateShadowMapLayout(noCube, kLightPoint, 512, 1, 1 << 20, layout));
}

TEST(ShadowMapSetup, CascadeCasterMasksKeepTheCascadesACasterCanShadow)
{
    // A camera at the origin looking along +z (near 1, far 20) under a light shining straight down.
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 1.0f, 20.0f);
    Matrix4x4f worldToCamera(Matrix4x4f::kIdentity);
    worldToCamera.Get(2, 2) = -1.0f;
    ShadowCullData view;
    const Matrix4x4f worldToClip = projection * worldToCamera;
    worldToClip.InvertFull(view.shadowClipToWorld);
    ExtractProjectionPlanes(worldToClip, view.m_ShadowPlanes);
    view.projectionNear = 1.0f;
    view.projectionFar = 20.0f;
    const Vector3f lightX(1, 0, 0), lightY(0, 0, 1), down(0, -1, 0);

    // Two cascades, 1..5 and 5..20: a box over the near slice shadows only the first, one over the far
    // slice only the second.
    ShadowCascadeCull cascades[2];
    cascades[0].valid = cascades[1].valid = true;
    cascades[0].nearDistance = 1.0f;
    cascades[0].farDistance = cascades[1].nearDistance = 5.0f;
    cascades[1].farDistance = 20.0f;
    const AABB nearBox(Vector3f(0, 2, 3), Vector3f(0.5f, 0.5f, 0.5f));
    const AABB farBox(Vector3f(0, 2, 15), Vector3f(0.5f, 0.5f, 0.5f));
    ShadowCaster casters[2];
    casters[0].worldBounds = &nearBox;
    casters[1].worldBounds = &farBox;
    CalculateCascadeCasterMasks(casters, 2, cascades, 2, lightX, lightY, down, view, 0);
    EXPECT_GT(cascades[0].casterPlaneCount, 0);
    EXPECT_EQ(casters[0].sliceMask, 1u);
    EXPECT_EQ(casters[1].sliceMask, 2u);

    // Stable fit, one cascade: a box whose centre, seen along the light, is further from the culling
    // sphere than its reach is left out.
    ShadowCascadeCull one;
    one.valid = true;
    one.nearDistance = 1.0f;
    one.farDistance = 20.0f;
    one.sphereCenter = Vector3f(0, 0, 10);
    one.sphereRadius = 3.0f;
    const AABB above(Vector3f(0, 50, 10), Vector3f(0.5f, 0.5f, 0.5f));
    const AABB aside(Vector3f(10, 0, 10), Vector3f(0.5f, 0.5f, 0.5f));
    casters[0].worldBounds = &above;
    casters[1].worldBounds = &aside;
    CalculateCascadeCasterMasks(casters, 2, &one, 1, lightX, lightY, down, view, 1);
    EXPECT_EQ(casters[0].sliceMask, 1u);
    EXPECT_EQ(casters[1].sliceMask, 0u);
}

namespace
{
// The camera at the origin looking along +z (60 degrees, near 1, far 100, shadows to 40), with its
// world-to-clip and the inverse.
ShadowCullData MakeForwardView()
{
    ShadowCullData view;
    view.shadowProjection.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
    view.projectionNear = 1.0f;
    view.projectionFar = 100.0f;
    view.shadowDistance = 40.0f;
    view.fieldOfView = 60.0f;
    Matrix4x4f cameraToWorld(Matrix4x4f::kIdentity);
    cameraToWorld.Get(2, 2) = -1.0f; // camera -z is world +z
    view.cameraToWorld = cameraToWorld;
    Matrix4x4f worldToCamera(Matrix4x4f::kIdentity);
    cameraToWorld.InvertFull(worldToCamera);
    view.shadowWorldToClip = view.shadowProjection * worldToCamera;
    view.shadowWorldToClip.InvertFull(view.shadowClipToWorld);
    return view;
}
} // namespace

TEST(ShadowMapSetup, StableFitCascadeFramesTheSliceAndSnapsToTexels)
{
    // The forward view under a light shining straight down.
    const ShadowCullData view = MakeForwardView();

    DirectionalCascadeInput in;
    in.view = &view;
    in.lightX = Vector3f(1, 0, 0);
    in.lightY = Vector3f(0, 0, 1);
    in.lightZ = Vector3f(0, -1, 0);
    in.tileWidth = in.tileHeight = 1024;

    // No casters: invalid.
    EXPECT_FALSE(CalculateDirectionalCascade(in).valid);

    in.casterBounds = MinMaxAABB(Vector3f(-10, 0, 0), Vector3f(10, 5, 40));
    const ShadowCascade cascade = CalculateDirectionalCascade(in);
    ASSERT_TRUE(cascade.valid);
    EXPECT_GT(cascade.cull.sphereRadius, 0.0f);
    EXPECT_GT(cascade.cull.sphereCenter.z, 0.0f); // in front of the camera
    EXPECT_LE(cascade.cull.farDistance, 40.0f + 1e-3f);
    EXPECT_NEAR(cascade.texelSizeX, 2.0f * cascade.cull.sphereRadius / 1024.0f, 1e-5f);

    // The sphere's centre lands within a texel of the middle of the map, and the caster box's corners
    // within the depth range.
    Vector3f mid;
    ASSERT_TRUE(cascade.worldToShadow.PerspectiveMultiplyPoint3(cascade.cull.sphereCenter, mid));
    EXPECT_NEAR(mid.x, 0.5f, 1.5f / 1024.0f);
    EXPECT_NEAR(mid.y, 0.5f, 1.5f / 1024.0f);
    for (int32_t i = 0; i < 8; ++i)
    {
        const Vector3f corner((i & 1) ? 10.0f : -10.0f, (i & 2) ? 5.0f : 0.0f, (i & 4) ? 40.0f : 0.0f);
        Vector3f p;
        ASSERT_TRUE(cascade.worldToShadow.PerspectiveMultiplyPoint3(corner, p));
        // The near plane touches the top of the box.
        EXPECT_GE(p.z, -1e-4f) << i;
        EXPECT_LT(p.z, 1.0f) << i;
    }

    // The map's origin sits on whole texels of the light's x axis: moving the camera sideways by a
    // third of a texel moves the grid by whole texels only.
    const Vector3f origin = cascade.lightToWorld.GetPosition();
    ShadowCullData moved = view;
    moved.cameraToWorld.SetPosition(Vector3f(cascade.texelSizeX / 3.0f, 0, 0));
    in.view = &moved;
    const ShadowCascade shifted = CalculateDirectionalCascade(in);
    ASSERT_TRUE(shifted.valid);
    const float texels = (shifted.lightToWorld.GetPosition().x - origin.x) / cascade.texelSizeX;
    EXPECT_NEAR(texels, std::round(texels), 1e-2f);
}

TEST(ShadowMapSetup, CloseFitCascadeFramesOnlyTheReceiversInTheSlice)
{
    // The forward view under a light shining straight down; the ground is a thin box from z 5 to 15,
    // 10 wide.
    const ShadowCullData view = MakeForwardView();

    DirectionalCascadeInput in;
    in.view = &view;
    in.shadowProjection = kShadowProjectionCloseFit;
    in.lightX = Vector3f(1, 0, 0);
    in.lightY = Vector3f(0, 0, 1);
    in.lightZ = Vector3f(0, -1, 0);
    in.tileWidth = in.tileHeight = 512;
    in.casterBounds = MinMaxAABB(Vector3f(-1, 0, 9), Vector3f(1, 2, 11));
    in.receiverBounds = MinMaxAABB(Vector3f(-5, -2, 5), Vector3f(5, -1.9f, 15));

    const ShadowCascade cascade = CalculateDirectionalCascade(in);
    ASSERT_TRUE(cascade.valid);
    // The map spans the ground's part inside the view, not the whole slice (80 units across at 40).
    const float width = cascade.texelSizeX * 512.0f, depth = cascade.texelSizeY * 512.0f;
    EXPECT_LE(width, 10.0f + 1e-3f);
    EXPECT_LE(depth, 10.0f + 1e-3f);
    EXPECT_GT(depth, 5.0f);
    // Every ground point in view lands inside the map, and the caster within the depth range.
    for (const Vector3f& p : {Vector3f(0, -1.9f, 10), Vector3f(0, -1.9f, 14.9f), Vector3f(2, -1.95f, 8)})
    {
        Vector3f s;
        ASSERT_TRUE(cascade.worldToShadow.PerspectiveMultiplyPoint3(p, s));
        EXPECT_GE(s.x, -1e-3f);
        EXPECT_LE(s.x, 1.0f + 1e-3f);
        EXPECT_GE(s.y, -1e-3f);
        EXPECT_LE(s.y, 1.0f + 1e-3f);
    }
    Vector3f top;
    ASSERT_TRUE(cascade.worldToShadow.PerspectiveMultiplyPoint3(Vector3f(0, 2, 10), top));
    EXPECT_GE(top.z, -1e-4f);
    EXPECT_LT(top.z, 1.0f);

    // Receivers behind the camera: nothing of the slice is inside them, the cascade stays invalid.
    in.receiverBounds = MinMaxAABB(Vector3f(-5, -2, -15), Vector3f(5, -1.9f, -5));
    EXPECT_FALSE(CalculateDirectionalCascade(in).valid);
    // So do empty receivers.
    in.receiverBounds = MinMaxAABB();
    EXPECT_FALSE(CalculateDirectionalCascade(in).valid);
}

TEST(ShadowMapSetup, CloseFitPointsStayInTheReceiversAndReachTowardsTheLight)
{
    // A unit slice (corners round z = 0, then round z = 1) and receivers covering its lower half.
    const Vector3f slice[8] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0),
                               Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 1, 1), Vector3f(0, 1, 1)};
    const MinMaxAABB receivers(Vector3f(-1, -1, -1), Vector3f(2, 0.5f, 2));
    Vector3f points[kMaxCloseFitPoints];
    // The light shines down (-y): the ray towards it goes up and leaves the box at y 0.5.
    const int32_t count = CalculateCloseFitPoints(slice, receivers, Vector3f(0, -1, 0), points);
    ASSERT_GT(count, 0);
    ASSERT_EQ(count % 2, 0);
    for (int32_t i = 0; i < count; i += 2)
    {
        EXPECT_LE(points[i].y, 0.5f + 1e-5f) << i;
        EXPECT_NEAR(points[i + 1].y, 0.5f, 1e-5f) << i;
        EXPECT_NEAR(points[i + 1].x, points[i].x, 1e-5f) << i;
    }
    // A light along x: rays parallel to y and z leave through the box's x side.
    const int32_t sideways = CalculateCloseFitPoints(slice, receivers, Vector3f(-1, 0, 0), points);
    ASSERT_GT(sideways, 0);
    EXPECT_NEAR(points[1].x, 2.0f, 1e-5f);
    // Receivers wholly inside the slice touch none of its faces: their own corners are the points.
    const MinMaxAABB inner(Vector3f(0.25f, 0.25f, 0.25f), Vector3f(0.75f, 0.5f, 0.75f));
    ASSERT_EQ(16, CalculateCloseFitPoints(slice, inner, Vector3f(0, -1, 0), points));
    for (int32_t i = 0; i < 16; i += 2)
        EXPECT_NEAR(points[i + 1].y, 0.5f, 1e-5f) << i;
    // Receivers apart from the slice give no points.
    EXPECT_EQ(0, CalculateCloseFitPoints(slice, MinMaxAABB(Vector3f(5, 5, 5), Vector3f(6, 6, 6)),
                                         Vector3f(0, -1, 0), points));
}
