// Light setup over explicit light records: falloff curves, which lights a camera considers, the main
// light, the directional records, and the visibility job's groups, fades, rectangles and bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/LightFalloff.h"
#include "engine/camera/LightSetup.h"
#include "engine/camera/PerRendererLightLists.h"
#include "engine/camera/RenderNode.h"
#include "engine/core/utilities/Logging.h"

namespace
{
// The lines live in a function-local static because the console hook is a plain function pointer
// and cannot carry state of its own. They outlast a single test, so a test that counts lines
// clears them first.
std::vector<std::string>& CapturedLines()
{
    static std::vector<std::string> s_Lines;
    return s_Lines;
}

// Takes the place of the console hook and stores each message as formatted text. vsnprintf cuts a
// message at 2047 characters and ends it with a zero, so a longer one is kept shortened.
bool CaptureConsole(LogType, const char* format, va_list args)
{
    char buffer[2048];
    vsnprintf(buffer, sizeof(buffer), format, args);
    CapturedLines().push_back(buffer);
    return false;
}

// Counts the lines that contain the text, not its occurrences: a line holding it twice adds 1.
int CountLines(const char* text)
{
    int n = 0;
    for (const std::string& line : CapturedLines())
        n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

// Light records owned by the test; each starts with one reference.
class Lights
{
public:
    // Gives back only the reference that came from Create(). Records in an ActiveLights hold their
    // own, so the two may be destroyed in either order.
    ~Lights()
    {
        for (SharedLightData* light : m_All)
            light->Release();
    }
    // The returned reference stays valid while more lights are added, because the vector holds
    // pointers and its growth moves only those.
    SharedLightData& Add(LightType type, const Vector3f& position = Vector3f(0, 0, 0), float range = 1.0f)
    {
        SharedLightData* light = SharedLightData::Create();
        light->m_Type = type;
        light->m_Range = range;
        // Numbers the lights from 1000 in the order they are added. The list tests identify lights
        // by this number, since their place among the active lights can differ.
        light->m_InstanceID = 1000 + static_cast<int32_t>(m_All.size());
        light->m_LocalToWorld.SetIdentity();
        // Matrices are stored by columns, so elements 12 to 14 are the translation.
        light->m_LocalToWorld.m_Data[12] = position.x;
        light->m_LocalToWorld.m_Data[13] = position.y;
        light->m_LocalToWorld.m_Data[14] = position.z;
        SetSpotAngle(*light, 30.0f);
        m_All.push_back(light);
        return *light;
    }
    // Sets the angle together with the two values derived from it, which have to agree. The
    // cotangent is that of half the angle: 30 degrees gives cot(15) = 3.732. The angle must be
    // above 0, or the division is by zero.
    static void SetSpotAngle(SharedLightData& light, float degrees)
    {
        light.m_SpotAngle = degrees;
        const float half = degrees * 0.5f * 3.14159265f / 180.0f;
        light.m_SpotCotangent = std::cos(half) / std::sin(half);
        light.m_SpotSphereScale = SpotSphereScaleForCotangent(light.m_SpotCotangent);
    }
    SharedLightData* const* Data() const { return m_All.data(); }
    int32_t Count() const { return static_cast<int32_t>(m_All.size()); }

private:
    std::vector<SharedLightData*> m_All;
};

// A camera at the origin looking down -z: 60 degrees, square, near 0.3, far 100.
struct TestView
{
    ShadowCullData view;
    Plane planes[6];
    TestView()
    {
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
        // The camera sits at the origin with no rotation, so its view matrix is the identity and
        // the projection alone takes world to clip space. Both eyes start out the same.
        view.worldToClip[0] = view.worldToClip[1] = projection;
        view.cameraPosition = Vector3f(0, 0, 0);
        view.viewDir = Vector3f(0, 0, -1);
        view.projectionNear = view.nearClip = 0.3f;
        view.farClip = 100.0f;
        // Lies between the two mixed lights of the view-flag test, which stand 10 and 50 units
        // away.
        view.shadowDistance = 20.0f;
        ExtractProjectionPlanes(projection, planes);
        // Exact near and far planes, so that distances past them come out exact.
        planes[4] = Plane(0, 0, -1, -0.3f);
        // Distances are positive inside the view. A point at z = -101.5 gives -101.5 + 100 = -1.5,
        // exactly 1.5 units past the far plane, which the fade cases compare without rounding.
        planes[5] = Plane(0, 0, 1, 100.0f);
    }
};

// Gathering, directional records, the job and the local records, as one cull runs them.
void RunLightSetup(const Lights& lights, const TestView& test, ActiveLights& active)
{
    // Drops the records of an earlier run together with the light references they hold.
    active.Clear();
    LightCullLists lists;
    GatherLights(lights.Data(), lights.Count(), 0xFFFFFFFFu, lists, active);
    // Directional records come before the local ones, so the main light, if there is one, is
    // record 0.
    SetupDirectionalActiveLights(lists, active);
    LocalLightCullResult result;
    JobFence fence;
    ScheduleLocalLightCulling(fence, JobFence(), test.planes, 6, lists, active, test.view, result);
    // The job works on the lists, the planes and the result, which are locals here or belong to
    // the caller. It has to finish before the result is read and before this function returns.
    WaitForFence(fence);
    fence.Clear();
    SetupLocalActiveLights(lists, result, test.view, active);
}
} // namespace

TEST(LightFalloff, AttenuationFourLaneAttenuationAndRenderModeBias)
{
    struct Case
    {
        float x;
        float expected;
    };
    // Up to the start of the fade the curve is 1 / (1 + 25x): x = 0.5 gives 1 / 13.5 and x = 0.25
    // gives 1 / 7.25. From x = 1 on it is exactly 0.
    const Case cases[] = {
        {0.0f, 1.0f}, {0.5f, 1.0f / 13.5f}, {1.0f, 0.0f}, {1.5f, 0.0f}, {0.25f, 1.0f / 7.25f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.expected, LightAttenuation(c.x)) << "x = " << c.x;
    // Inside the fade the curve lies below the plain falloff and above 0.
    EXPECT_LT(LightAttenuation(0.8f), 1.0f / (1.0f + 25.0f * 0.8f));
    EXPECT_GT(LightAttenuation(0.8f), 0.0f);

    const float distances[4] = {4.0f, 0.0f, 1.0f, 9.0f};
    const float ranges[4] = {4.0f, 4.0f, 16.0f, 1.0f};
    float out[4];
    // The four-lane form divides each distance by its range and has neither fade nor cutoff: 4 / 4
    // gives 1 / 26, where the single curve gives 0, and 9 / 1 still gives 1 / 226.
    FourLightAttenuation(distances, ranges, out);
    EXPECT_FLOAT_EQ(1.0f / 26.0f, out[0]);
    EXPECT_FLOAT_EQ(1.0f, out[1]);
    EXPECT_FLOAT_EQ(1.0f / (1.0f + 25.0f / 16.0f), out[2]);
    EXPECT_FLOAT_EQ(1.0f / 226.0f, out[3]);

    // Indexed by render mode: mode 1 lifts a light above ordinary importances and mode 2 pushes it
    // below them.
    const float bias[] = {0.0f, 1000.0f, -1000.0f};
    for (int32_t mode = 0; mode < 3; ++mode)
        EXPECT_EQ(bias[mode], GetLightRenderModeBias(mode)) << "render mode " << mode;
}

TEST(LightSetup, WhichLightsACameraConsiders)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        LightType type;
        float intensity, range, spotAngle;
        int32_t bakeIndex, bakeMode;
        uint32_t mask;
        bool considered;
    };
    // Each row changes little from the plain point light, so a failure points at one rule. Range
    // matters only for local lights: 0 rejects a point light but not a directional one. With a
    // bake index, mode 2 drops the light and mode 1 keeps it. The NaN rows pass because a
    // comparison with NaN is false, so a check of the form "below the limit" does not reject them;
    // turning such a check round would change the result.
    const Case cases[] = {
        {"point", kLightPoint, 1, 1, 30, -1, 0, 1, true},
        {"area", kLightArea, 1, 1, 30, -1, 0, 1, false},
        {"dim", kLightPoint, 0.0005f, 1, 30, -1, 0, 1, false},
        {"narrow spot", kLightSpot, 1, 1, 0.0005f, -1, 0, 1, false},
        {"short spot", kLightSpot, 1, 0.0005f, 30, -1, 0, 1, false},
        {"zero-range point", kLightPoint, 1, 0, 30, -1, 0, 1, false},
        {"zero-range directional", kLightDirectional, 1, 0, 30, -1, 0, 1, true},
        {"baked", kLightPoint, 1, 1, 30, 0, 2, 1, false},
        {"mixed", kLightPoint, 1, 1, 30, 0, 1, 1, true},
        {"other layer", kLightPoint, 1, 1, 30, -1, 0, 2, false},
        {"NaN intensity", kLightPoint, nan, 1, 30, -1, 0, 1, true},
        {"NaN range", kLightSpot, 1, nan, nan, -1, 0, 1, true},
    };
    for (const Case& c : cases)
    {
        Lights lights;
        SharedLightData& light = lights.Add(c.type, Vector3f(0, 0, 0), c.range);
        light.m_Intensity = c.intensity;
        // Written directly, without the derived cotangent, because the row's angle may be tiny or
        // NaN.
        light.m_SpotAngle = c.spotAngle;
        light.m_BakeIndex = c.bakeIndex;
        light.m_BakeMode = c.bakeMode;
        light.m_CullingMask = c.mask;
        // The camera's mask is layer bit 0 alone, so the light with mask 2 shares no bit with it.
        EXPECT_EQ(c.considered, IsLightConsidered(light, 1u)) << c.name;
    }
}

TEST(LightSetup, MainLightChoiceAndDirectionalRecords)
{
    struct Light
    {
        float intensity;
        int32_t shadows, renderMode;
    };
    struct Case
    {
        const char* name;
        std::vector<Light> lights;
        int32_t main;
        bool shadowed;
    };
    // The weight is the intensity, times 16 with shadows: 10 loses to 1 x 16, while 17 beats it.
    // Equal weights keep the earlier light. Render mode 2 takes a light out of the choice, and
    // mode 1 gives no advantage here, unlike in the per-renderer lists. The shadowed column covers
    // all the directional lights, so it is true in the fourth row although the main light there
    // casts no shadow.
    const Case cases[] = {
        {"equal weights: the first", {{1, 0, 0}, {1, 0, 0}}, 0, false},
        {"brighter wins", {{1, 0, 0}, {2, 0, 0}}, 1, false},
        {"shadowed counts 16 times", {{10, 0, 0}, {1, 1, 0}}, 1, true},
        {"16 times brighter beats shadowed", {{17, 0, 0}, {1, 2, 0}}, 0, true},
        {"render mode 2 never", {{5, 0, 2}, {1, 0, 0}}, 1, false},
        {"all render mode 2", {{5, 0, 2}, {1, 0, 2}}, -1, false},
        {"weight 0 over none", {{0.001f, 0, 0}}, 0, false},
        {"important counts as automatic", {{1, 0, 1}, {2, 0, 0}}, 1, false},
        {"none", {}, -1, false},
    };
    for (const Case& c : cases)
    {
        Lights lights;
        for (const Light& l : c.lights)
        {
            SharedLightData& light = lights.Add(kLightDirectional);
            light.m_Intensity = l.intensity;
            light.m_ShadowType = l.shadows;
            light.m_RenderMode = l.renderMode;
        }
        EXPECT_EQ(c.main, FindMainLightIndex(lights.Data(), lights.Count())) << c.name;

        TestView test;
        ActiveLights active;
        RunLightSetup(lights, test, active);
        // Lights passed over as main light still get a record. The count is asserted because the
        // loop below indexes that many records.
        ASSERT_EQ((int64_t)c.lights.size(), active.m_DirectionalCount) << c.name;
        EXPECT_EQ(c.main >= 0, active.m_HasMainLight) << c.name;
        EXPECT_EQ(c.shadowed, active.m_HasShadowedDirectional) << c.name;
        // The main light first, the others in list order.
        std::vector<SharedLightData*> expected;
        // Only the main light moves to the front; sorting all the lights by weight would fail this
        // order.
        if (c.main >= 0)
            expected.push_back(lights.Data()[c.main]);
        for (int32_t i = 0; i < lights.Count(); ++i)
            if (i != c.main)
                expected.push_back(lights.Data()[i]);
        for (size_t k = 0; k < expected.size(); ++k)
        {
            // A directional light has no place to be culled from, so its record carries full fade,
            // a rectangle of full width and an infinite bound.
            const ActiveLight& record = active.lights[k];
            EXPECT_EQ(expected[k], record.m_Light) << c.name << " record " << k;
            EXPECT_TRUE(record.m_LightsView);
            EXPECT_TRUE(record.m_CastsShadows);
            EXPECT_FALSE(record.m_IsOffscreen);
            EXPECT_EQ(1.0f, record.m_Fade);
            EXPECT_EQ(1.0f, record.m_ScreenRects[0][2]);
            EXPECT_TRUE(std::isinf(record.m_Bounds[3]));
            // Each record holds its own reference.
            EXPECT_EQ(2, record.m_Light->GetRefCount());
        }
    }
}

TEST(LightSetup, LocalLightGroupsFadesAndViewFlags)
{
    struct Case
    {
        const char* name;
        LightType type;
        Vector3f position;
        float range;
        Vector3f direction; // the light's z axis, for spot lights
        int32_t bakeIndex;
        ActiveLightGroup group; // kGroupDirectional: no record
        float fade;
        bool lightsView;
    };
    // Past a plane, a point light fades from one radius to two as 2 - distance / radius: 1.5 radii
    // leave 0.5, and at 2 radii the record is gone. Group and view flag are separate answers. The
    // spot beyond the far plane and the mixed point at 50 units, past the shadow distance of 20,
    // stay in an on-screen group although their flag is false.
    const Case cases[] = {
        {"point in view", kLightPoint, Vector3f(0, 0, -10), 1, Vector3f(0, 0, 1), -1, kGroupOnscreenPoint, 1,
         true},
        {"point 1.5 radii past the far plane", kLightPoint, Vector3f(0, 0, -101.5f), 1, Vector3f(0, 0, 1), -1,
         kGroupOffscreenPoint, 0.5f, false},
        {"point 2 radii past the far plane", kLightPoint, Vector3f(0, 0, -102), 1, Vector3f(0, 0, 1), -1,
         kGroupDirectional, 0, false},
        {"spot in view", kLightSpot, Vector3f(0, 0, -5), 3, Vector3f(0, 0, -1), -1, kGroupOnscreenSpot, 1,
         true},
        {"spot behind the near plane", kLightSpot, Vector3f(0, 0, 0.5f), 1, Vector3f(0, 0, 1), -1,
         kGroupOffscreenSpot, 1, false},
        {"spot beyond the far plane", kLightSpot, Vector3f(0, 0, -100.5f), 1, Vector3f(0, 0, -1), -1,
         kGroupOnscreenSpot, 1, false},
        {"mixed point past the shadow distance", kLightPoint, Vector3f(0, 0, -50), 1, Vector3f(0, 0, 1), 0,
         kGroupOnscreenPoint, 1, false},
        {"mixed point inside the shadow distance", kLightPoint, Vector3f(0, 0, -10), 1, Vector3f(0, 0, 1), 0,
         kGroupOnscreenPoint, 1, true},
    };
    for (const Case& c : cases)
    {
        Lights lights;
        SharedLightData& light = lights.Add(c.type, c.position, c.range);
        // Index 0 is a valid bake index and -1 means none. The mode is 1 in all the rows, but only
        // those with index 0 are checked for the mixed bake mode.
        light.m_BakeIndex = c.bakeIndex;
        light.m_BakeMode = 1;
        // The identity looks down +z; half a turn around y looks down -z.
        if (c.direction.z < 0.0f)
        {
            // Both the x and the z axis turn over. Negating z alone would mirror the matrix
            // instead of rotating it.
            light.m_LocalToWorld.m_Data[0] = -1.0f;
            light.m_LocalToWorld.m_Data[10] = -1.0f;
        }
        TestView test;
        ActiveLights active;
        RunLightSetup(lights, test, active);
        // A local light cannot belong to the directional group, which frees that value to stand
        // for "culled" in the table.
        if (c.group == kGroupDirectional)
        {
            EXPECT_EQ(0, active.GetTotalCount()) << c.name;
            continue;
        }
        ASSERT_EQ(1, active.GetTotalCount()) << c.name;
        EXPECT_EQ(1, active.GetGroupCount(c.group)) << c.name;
        const ActiveLight& record = active.lights[0];
        EXPECT_FLOAT_EQ(c.fade, record.m_Fade) << c.name;
        EXPECT_EQ(c.lightsView, record.m_LightsView) << c.name;
        // Relies on the order of the enum: the off-screen groups come last, starting with the
        // off-screen spots.
        EXPECT_EQ(c.group >= kGroupOffscreenSpot, record.m_IsOffscreen) << c.name;
        EXPECT_EQ(0, record.m_LightIndex) << c.name;
        EXPECT_FLOAT_EQ(c.range, record.m_Range) << c.name;
        // The rectangle has an area exactly when the light is flagged as in view; a light that is
        // not seen has an empty one.
        const bool hasRect = record.m_ScreenRects[0][2] > 0.0f && record.m_ScreenRects[0][3] > 0.0f;
        EXPECT_EQ(c.lightsView, hasRect) << c.name;
        if (c.bakeIndex >= 0)
        {
            EXPECT_EQ(kLightBakeMixed, record.m_EffectiveBakeMode) << c.name;
        }
    }
}

TEST(LightSetup, ScreenRectanglesCentreAndStereoUnion)
{
    Lights lights;
    SharedLightData& light = lights.Add(kLightPoint, Vector3f(0, 0, -10), 1);
    TestView test;
    LocalLightCullResult::Rect rects[2];
    CalculateLightScreenRects(light, test.view, rects);
    ASSERT_TRUE(rects[0].visible);
    // Centred on the view: x + width / 2 = 0.5.
    EXPECT_NEAR(0.5f, rects[0].rect[0] + rects[0].rect[2] * 0.5f, 1e-5f);
    EXPECT_NEAR(0.5f, rects[0].rect[1] + rects[0].rect[3] * 0.5f, 1e-5f);
    // Kept from the single-eye pass, to show that the first rectangle does not change when the
    // second eye is added.
    const float width = rects[0].rect[2];

    // Two eyes: the second eye, shifted, gives the union of both projections.
    test.view.stereo = true;
    Matrix4x4f shift(Matrix4x4f::kIdentity);
    // Moves the second eye's image by 0.2 in normalized device coordinates. These span 2 units
    // across a screen of width 1, so the rectangle moves by 0.1 and the union of both eyes is 0.1
    // wider than one.
    shift.m_Data[12] = 0.2f;
    test.view.worldToClip[1] = shift;
    // The shift has to apply after the projection, so it is the left factor of the product.
    test.view.worldToClip[1].Multiply(test.view.worldToClip[0]);
    CalculateLightScreenRects(light, test.view, rects);
    EXPECT_FLOAT_EQ(width, rects[0].rect[2]);
    EXPECT_NEAR(width + 0.1f, rects[1].rect[2], 1e-4f);
}

TEST(LightSetup, UnsupportedTypesLogOnEveryGatherAndSpheresFollowTheLocalList)
{
    Lights lights;
    lights.Add(kLightPoint, Vector3f(1, 2, 3), 2);
    // A type value that fits neither list. It stands between two supported lights, so the lists
    // must close the gap it leaves.
    SharedLightData& odd = lights.Add(static_cast<LightType>(7));
    SharedLightData& spot = lights.Add(kLightSpot, Vector3f(4, 5, 6), 3);
    lights.Add(kLightDirectional);
    // The hook is global to the process, so the one in place is remembered and put back after the
    // rounds.
    ConsoleHook previous = GetConsoleHook();
    CapturedLines().clear();
    SetConsoleHook(&CaptureConsole);
    // Two gathers over the same lights, each with fresh lists, show that the message is logged by
    // each gather and not just the first: two lines in the end.
    for (int round = 0; round < 2; ++round)
    {
        ActiveLights active;
        LightCullLists lists;
        GatherLights(lights.Data(), lights.Count(), 0xFFFFFFFFu, lists, active);
        ASSERT_EQ(2u, lists.local.size());
        EXPECT_EQ(1u, lists.directional.size());
        ASSERT_EQ(2u, active.m_LocalLightSpheres.size());
        EXPECT_FLOAT_EQ(2.0f, active.m_LocalLightSpheres[0].w);
        // Sphere 1 belongs to the spot, which was added third, because spheres follow the local
        // list and not the input. Its radius is the range times the scale derived from the cone's
        // angle.
        EXPECT_FLOAT_EQ(3.0f * spot.m_SpotSphereScale, active.m_LocalLightSpheres[1].w);
        EXPECT_FLOAT_EQ(4.0f, active.m_LocalLightSpheres[1].x);
    }
    SetConsoleHook(previous);
    EXPECT_EQ(2, CountLines("Unsupported light type"));
    (void)odd;
}

TEST(LightSetup, CopiesOfActiveLightsHoldTheirOwnReferences)
{
    Lights lights;
    lights.Add(kLightDirectional);
    TestView test;
    ActiveLights active;
    RunLightSetup(lights, test, active);
    // One reference belongs to the Lights holder and one to the record. The copy below adds a
    // third and gives it back at the end of its block.
    EXPECT_EQ(2, lights.Data()[0]->GetRefCount());
    {
        ActiveLights copy = active;
        EXPECT_EQ(3, lights.Data()[0]->GetRefCount());
        EXPECT_TRUE(copy.m_HasMainLight);
    }
    // Clear() has to release the references as well as reset the flags, which leaves the holder's
    // single one.
    active.Clear();
    EXPECT_EQ(1, lights.Data()[0]->GetRefCount());
    EXPECT_FALSE(active.m_HasMainLight);
}

namespace
{
// A unit box at a position, unlit by lightmaps, with one material slot of the given queue.
struct TestNodes
{
    // Set() makes each node point into the slots, so both vectors get their full size in the
    // constructor. Growing the slots later, or copying the struct, would leave nodes pointing at
    // the wrong storage.
    std::vector<RenderNode> nodes;
    std::vector<RenderNodeMaterial> slots;
    explicit TestNodes(size_t count) : nodes(count), slots(count) {}
    // The defaults give an opaque node: queue 2000 and 0xFFFF, which stands for no lightmap.
    void Set(size_t i, const Vector3f& position, int32_t queue = 2000, uint16_t lightmap = 0xFFFF)
    {
        RenderNode& node = nodes[i];
        BaseRendererData& data = node.rendererData;
        data.m_WorldMatrix.SetIdentity();
        data.m_WorldMatrix.m_Data[12] = position.x;
        data.m_WorldMatrix.m_Data[13] = position.y;
        data.m_WorldMatrix.m_Data[14] = position.z;
        data.m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        // The world box repeats the position held in the matrix, and the two have to agree. A box
        // is given as centre and half size, so 0.5 makes it one unit wide.
        data.m_WorldAABB = AABB(position, Vector3f(0.5f, 0.5f, 0.5f));
        data.m_TransformType = 0;
        data.m_LightmapIndex = lightmap;
        data.m_LightmapIndexDynamic = 0xFFFF;
        data.m_RendererFlags = 0;
        slots[i].customRenderQueue = queue;
        node.materials = &slots[i];
        node.materialCount = 1;
    }
};

// The list of node n as (light type, importance) pairs, and whether its offset has the top bit.
std::vector<std::pair<int32_t, float>> ListOf(const PerRendererLightLists& lists, const ActiveLights& active,
                                              size_t n, bool* offscreen = nullptr)
{
    // The first value of each pair is the light's instance ID, so a list can be compared without
    // knowing where its lights stand among the active ones.
    std::vector<std::pair<int32_t, float>> out;
    // A node's entries run from its own offset to that of the next node. The top bit of an offset
    // is a flag, so it is masked off at both ends before the values serve as indices.
    const uint32_t begin = lists.m_LightOffsets[n] & ~kLightListOffscreenBit;
    const uint32_t end = lists.m_LightOffsets[n + 1] & ~kLightListOffscreenBit;
    for (uint32_t k = begin; k < end; ++k)
    {
        const LightListEntry& entry = lists.m_LightEntries[k];
        out.push_back({active.lights[(size_t)entry.lightIndex].m_Light->m_InstanceID, entry.importance});
    }
    if (offscreen != nullptr)
        *offscreen = (lists.m_LightOffsets[n] & kLightListOffscreenBit) != 0;
    return out;
}

// Builds the lists and returns once they can be read. The nodes and the active lights have to stay
// in place until the wait is over.
void BuildLists(int32_t path, const TestNodes& nodes, const ActiveLights& active,
                PerRendererLightLists& lists, const LightListFlags& flags = LightListFlags())
{
    StartPerRendererLightLists(path, nodes.nodes.data(), static_cast<int32_t>(nodes.nodes.size()), active,
                               flags, lists);
    WaitForFence(lists.fence);
    lists.fence.Clear();
    // One offset more than there are nodes: the last one closes the last node's range, so ListOf
    // can read n + 1 for it too.
    ASSERT_EQ(nodes.nodes.size() + 1, lists.m_LightOffsets.size());
}
} // namespace

TEST(PerRendererLightLists, ImportanceOrderMixedLightsAndTheOffscreenBit)
{
    Lights lights;
    SharedLightData& bright = lights.Add(kLightDirectional); // id 1000
    // Stronger than the next light's plain intensity of 1, yet below that light's weight of 16
    // with shadows, so the two change places in the lists.
    bright.m_Intensity = 10.0f;
    SharedLightData& shadowed = lights.Add(kLightDirectional); // id 1001
    shadowed.m_ShadowType = 1;
    SharedLightData& lamp = lights.Add(kLightPoint, Vector3f(0, 0, -10), 3); // id 1002
    lamp.m_RenderMode = 1;
    SharedLightData& mixed = lights.Add(kLightPoint, Vector3f(1, 0, -10), 3); // id 1003
    mixed.m_BakeIndex = 0;
    mixed.m_BakeMode = 1;
    mixed.m_ShadowType = 1;
    // Off-screen: 1.5 radii past the far plane, and a node there.
    lights.Add(kLightPoint, Vector3f(0, 0, -103), 2); // id 1004
    TestView test;
    test.view.shadowDistance = 100.0f;
    ActiveLights active;
    RunLightSetup(lights, test, active);
    // The light is 3 units past the far plane with a range of 2, so it keeps a record with a
    // reduced fade. Without that record node 2 could not show the off-screen bit.
    ASSERT_EQ(1, active.m_OffscreenPointCount);

    TestNodes nodes(4);
    nodes.Set(0, Vector3f(0, 0, -10));
    nodes.Set(1, Vector3f(0, 0, -10), 2000, 3); // lightmapped
    // 1.5 units from the off-screen light, inside its range of 2, and far from the two lamps at z
    // = -10.
    nodes.Set(2, Vector3f(0, 0, -101.5f));
    nodes.Set(3, Vector3f(0, 50, -10)); // out of reach of every local light
    PerRendererLightLists lists;
    BuildLists(1, nodes, active, lists);

    struct Case
    {
        size_t node;
        std::vector<int32_t> ids; // most important first
        bool offscreen;
    };
    // Node 1 differs from node 0 only by its lightmap and loses the mixed light 1003, whose share
    // is already baked. Node 3 keeps just the directional lights, which have no range.
    const Case cases[] = {
        {0, {1002, 1001, 1000, 1003}, false},
        {1, {1002, 1001, 1000}, false},
        {2, {1001, 1000, 1004}, true},
        {3, {1001, 1000}, false},
    };
    for (const Case& c : cases)
    {
        bool offscreen = false;
        const auto list = ListOf(lists, active, c.node, &offscreen);
        std::vector<int32_t> ids;
        for (const auto& entry : list)
            ids.push_back(entry.first);
        EXPECT_EQ(c.ids, ids) << "node " << c.node;
        EXPECT_EQ(c.offscreen, offscreen) << "node " << c.node;
        for (size_t k = 1; k < list.size(); ++k)
            EXPECT_GE(list[k - 1].second, list[k].second) << "node " << c.node;
    }
    // The shadowed light counts 16 times: 16 against the other's 10; render mode 1 adds 1000.
    const auto first = ListOf(lists, active, 0);
    EXPECT_FLOAT_EQ(1000.0f + 1.0f, first[0].second);
    EXPECT_FLOAT_EQ(16.0f, first[1].second);
    EXPECT_FLOAT_EQ(10.0f, first[2].second);
    // The mixed light is 1 unit from the node with range 3, so its ratio is 1 / 9 and its
    // importance about 0.265. Its shadows do not multiply that by 16, as they do for a directional
    // light.
    EXPECT_FLOAT_EQ(1.0f / (1.0f + 25.0f / 9.0f), first[3].second);
}

// A node without lightmaps counts as baked when light probes light it: by its probe-usage bits while the
// probes have tetrahedra, or by its explicit probe bit while there are probes at all, and never on the
// vertex-lit path. A baked node takes its Mixed lights from the probes, so its list leaves them out.
TEST(PerRendererLightLists, ProbeLitNodesLeaveOutMixedLightsWhenTheSceneHasProbes)
{
    Lights lights;
    lights.Add(kLightDirectional); // id 1000, realtime
    SharedLightData& mixed = lights.Add(kLightPoint, Vector3f(0, 0, -10), 3); // id 1001
    mixed.m_BakeIndex = 0;
    mixed.m_BakeMode = 1;
    TestView test;
    ActiveLights active;
    RunLightSetup(lights, test, active);

    // Any nonzero value in the usage field will do, so the lowest one is used. The explicit bit is
    // separate and is tested on its own.
    constexpr uint32_t kUsage = 1u << kRendererLightProbeUsageShift;
    constexpr uint32_t kExplicit = kRendererExplicitLightProbeBit;
    struct Case
    {
        int32_t path;
        uint32_t rendererFlags;
        bool tetrahedra, probes;
        bool listsMixed;
    } cases[] = {
        {1, kUsage, false, false, true},   // no probes in the scene
        {1, kUsage, true, true, false},    // probe usage with tetrahedra
        {1, kUsage, false, true, true},    // probe usage needs the tetrahedra
        {1, kExplicit, false, true, false}, // the explicit bit needs only probes
        {1, kExplicit, true, false, true},
        {1, 0, true, true, true},          // not probe-lit
        {0, kUsage, true, true, true},     // the vertex-lit path never counts probes
    };
    for (const Case& c : cases)
    {
        TestNodes nodes(1);
        nodes.Set(0, Vector3f(0, 0, -10));
        nodes.nodes[0].rendererData.m_RendererFlags = c.rendererFlags;
        LightListFlags flags;
        flags.hasLightProbeTetrahedra = c.tetrahedra;
        flags.hasLightProbes = c.probes;
        PerRendererLightLists lists;
        BuildLists(c.path, nodes, active, lists, flags);
        std::vector<int32_t> ids;
        for (const auto& entry : ListOf(lists, active, 0))
            ids.push_back(entry.first);
        // Both lights have importance 1, the lamp because it stands at the node's centre. The
        // directional one comes first only because ties keep the active-light order.
        const std::vector<int32_t> expected =
            c.listsMixed ? std::vector<int32_t>{1000, 1001} : std::vector<int32_t>{1000};
        EXPECT_EQ(expected, ids) << "path " << c.path << " flags " << c.rendererFlags << " tetrahedra "
                                 << c.tetrahedra << " probes " << c.probes;
    }
    // No probe asset at all is a valid input and means that neither kind of probe data is present.
    const LightListFlags none = GetLightListFlags(nullptr);
    EXPECT_FALSE(none.hasLightProbes);
    EXPECT_FALSE(none.hasLightProbeTetrahedra);
}

TEST(PerRendererLightLists, EqualImportancesKeepTheActiveLightOrder)
{
    // Six lamps at one spot: equal importances in pairs and one important lamp among them.
    Lights lights;
    for (int32_t i = 0; i < 6; ++i)
    {
        SharedLightData& lamp = lights.Add(kLightPoint, Vector3f(0, 0, -10), 3);
        // The importances become 1, 2, 1, 2, 1001 and 2, as all the lamps are at distance 0. The
        // sorted order is therefore lamp 4, then 1, 3, 5, then 0, 2.
        lamp.m_Intensity = i % 2 == 0 ? 1.0f : 2.0f;
        if (i == 4)
            lamp.m_RenderMode = 1;
    }
    TestView test;
    ActiveLights active;
    RunLightSetup(lights, test, active);
    TestNodes nodes(1);
    nodes.Set(0, Vector3f(0, 0, -10));
    PerRendererLightLists lists;
    BuildLists(1, nodes, active, lists);
    ASSERT_EQ(6u, lists.m_LightEntries.size());
    // Comparing neighbours is enough: if each pair is in order, so is the whole list.
    for (size_t k = 1; k < lists.m_LightEntries.size(); ++k)
    {
        const LightListEntry& a = lists.m_LightEntries[k - 1];
        const LightListEntry& b = lists.m_LightEntries[k];
        ASSERT_GE(a.importance, b.importance) << "entry " << k;
        if (a.importance == b.importance)
        {
            // A sort that is not stable, with no second key, could swap equal entries and make a
            // node's lights change places between runs.
            EXPECT_LT(a.lightIndex, b.lightIndex) << "entry " << k;
        }
    }
    EXPECT_EQ(1004, active.lights[(size_t)lists.m_LightEntries[0].lightIndex].m_Light->m_InstanceID);
}

TEST(PerRendererLightLists, DeferredPathsListOnlyTransparentNodesAndRangesCombineInOrder)
{
    Lights lights;
    lights.Add(kLightDirectional);
    lights.Add(kLightPoint, Vector3f(0, 0, -10), 4);
    TestView test;
    ActiveLights active;
    RunLightSetup(lights, test, active);
    {
        TestNodes nodes(2);
        nodes.Set(0, Vector3f(0, 0, -10), 2000);
        nodes.Set(1, Vector3f(0, 0, -10), 3000);
        PerRendererLightLists lists;
        // Path 2 is deferred: the opaque node at queue 2000 gets an empty list, while the
        // transparent one at 3000 still needs both lights listed.
        BuildLists(2, nodes, active, lists);
        EXPECT_EQ(0u, ListOf(lists, active, 0).size());
        EXPECT_EQ(2u, ListOf(lists, active, 1).size());
    }
    // Enough nodes for several ranges: every node's list is where a single pass would put it.
    TestNodes nodes(1500);
    // x runs from -10 to 9 and repeats every 20 nodes, so list lengths vary within each range and
    // a wrong start offset shows up soon.
    for (size_t i = 0; i < nodes.nodes.size(); ++i)
        nodes.Set(i, Vector3f(static_cast<float>(i % 20) - 10.0f, 0, -10));
    PerRendererLightLists lists;
    BuildLists(1, nodes, active, lists);
    uint32_t expectedOffset = 0;
    for (size_t i = 0; i < nodes.nodes.size(); ++i)
    {
        const float x = static_cast<float>(i % 20) - 10.0f;
        // The box reaches 0.5 towards the lamp at x = 0, whose range is 4. At x = 4 the gap is 3.5
        // and the lamp is listed; at x = 5 it is 4.5 and only the directional light remains.
        const size_t expected = std::fabs(x) - 0.5f < 4.0f ? 2u : 1u;
        ASSERT_EQ(expectedOffset, lists.m_LightOffsets[i]) << "node " << i;
        ASSERT_EQ(expected, ListOf(lists, active, i).size()) << "node " << i;
        expectedOffset += static_cast<uint32_t>(expected);
    }
    // Nine of every 20 nodes list two lights and eleven list one, 29 entries in all, so the 75
    // repeats end at offset 2175.
    EXPECT_EQ(expectedOffset, lists.m_LightOffsets[nodes.nodes.size()]);
}

TEST(PerRendererLightLists, SpotLightsListOnlyNodesInsideTheirCone)
{
    Lights lights;
    SharedLightData& spot = lights.Add(kLightSpot, Vector3f(0, 0, -5), 10);
    // Looking down -z.
    spot.m_LocalToWorld.m_Data[0] = -1.0f;
    spot.m_LocalToWorld.m_Data[10] = -1.0f;
    // Add() does not fill the inverse, so it is computed here, after both axes have been turned;
    // an earlier inverse would describe the light facing the other way.
    spot.m_LocalToWorld.InvertFull(spot.m_WorldToLocal);
    TestView test;
    ActiveLights active;
    RunLightSetup(lights, test, active);
    // Without this check the two empty lists expected below would also pass if the spot itself had
    // been culled.
    ASSERT_EQ(1, active.m_OnscreenSpotCount);
    TestNodes nodes(3);
    nodes.Set(0, Vector3f(0, 0, -10));   // on the axis, in range
    nodes.Set(1, Vector3f(2.5f, 0, -7)); // inside the cone's box, beside the 30-degree cone
    nodes.Set(2, Vector3f(0, 0, -2));    // behind the apex
    PerRendererLightLists lists;
    BuildLists(1, nodes, active, lists);
    EXPECT_EQ(1u, ListOf(lists, active, 0).size());
    // At z = -7 the node is 2 units in front of the apex, where the cone's radius is 2 x tan(15) =
    // 0.54, while the box begins at x = 2. The cone's full width, 2.68 at range 10, would still
    // cover it, so a test against the cone's box alone would list it.
    EXPECT_EQ(0u, ListOf(lists, active, 1).size());
    // The node is 3 units from the apex, well within the range of 10, so only the direction of the
    // cone rules it out.
    EXPECT_EQ(0u, ListOf(lists, active, 2).size());
}
