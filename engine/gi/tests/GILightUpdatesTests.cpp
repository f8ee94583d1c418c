// GI light updates: which lights are sent, the records and trailing values each kind carries, the
// direction, the linear colour (no clamping), the spot angles, and the light reaching the kit's solver at
// once while its worker is stopped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/gi/GILightUpdates.h"
#include "engine/gi/GIRuntimeRules.h"
#include "platform/gikit/UpdateManager.h"

namespace
{
// Keeps a copy of every light update it is given.
struct RecordingWorker final : Enlighten::Worker
{
    // Copying the update copies only its record pointer, so the bytes behind that pointer are
    // saved separately, and the tests read those.
    struct Seen
    {
        Enlighten::LightUpdate update;
        int32_t kind;
        std::vector<uint8_t> record;
    };
    std::vector<Seen> seen;
    void UpdateLight(Enlighten::LightUpdate* update) override
    {
        // Every kit light record starts with a four-byte kind, and that kind decides how many
        // bytes to copy: 0 is a spotlight, 1 a point light, and any other value is read with the
        // size of a directional light. A new kind needs its own branch here, or the copy will have
        // the wrong length.
        int32_t kind = 0;
        std::memcpy(&kind, update->record, 4);
        const size_t size = kind == 0 ? sizeof(Enlighten::Spotlight)
                                      : kind == 1 ? sizeof(Enlighten::PointLight) : sizeof(Enlighten::DirectionalLight);
        const auto* bytes = static_cast<const uint8_t*>(update->record);
        seen.push_back({*update, kind, std::vector<uint8_t>(bytes, bytes + size)});
    }
};
} // namespace

TEST(GILightUpdates, WhichLightsAreSentAndWhatEachKindCarries)
{
    RecordingWorker worker;
    float falloff[gi::kLightFalloffTableSize];
    gi::FillLightFalloffTable(falloff);
    gi::GILightSource light;
    EXPECT_FALSE(gi::UpdateGILight({1, 1}, light, nullptr, falloff)) << "no update manager";
    light.type = 3;
    EXPECT_FALSE(gi::UpdateGILight({1, 1}, light, &worker, falloff)) << "area lights are not sent";
    light.type = 2;
    // Red is raised to 5 so that the light is bright in its own right. It is refused because the
    // bounce intensity of 0 leaves nothing to bounce.
    light.bounceIntensity = 0.0f;
    light.colour[0] = 5.0f;
    EXPECT_FALSE(gi::UpdateGILight({1, 1}, light, &worker, falloff)) << "bounce intensity 0";
    EXPECT_TRUE(worker.seen.empty());

    light.bounceIntensity = 1.0f;
    const struct
    {
        int32_t engineType;
        int32_t kitKind;
        bool firstFlag;
    } kinds[] = {{0, 0, false}, {1, 2, true}, {2, 1, false}};
    // The row order matters, because the checks after the loop take seen[0] as the spotlight,
    // seen[1] as the directional light and seen[2] as the point light. The engine and the kit
    // number the last two kinds the other way round: engine 1 becomes kit 2, and engine 2 becomes
    // kit 1.
    for (const auto& k : kinds)
    {
        light.type = k.engineType;
        // The engine type is also the second half of the GUID, so an update recorded for the wrong
        // light would not match.
        ASSERT_TRUE(gi::UpdateGILight({7, uint64_t(k.engineType)}, light, &worker, falloff));
        ASSERT_FALSE(worker.seen.empty());
        const RecordingWorker::Seen& s = worker.seen.back();
        EXPECT_EQ(s.kind, k.kitKind);
        EXPECT_EQ(s.update.guid, (Geo::GeoGuid{7, uint64_t(k.engineType)}));
        EXPECT_EQ(s.update.firstFlag, k.firstFlag);
        EXPECT_TRUE(s.update.secondFlag);
        EXPECT_EQ(s.update.firstValue, 0);
        EXPECT_EQ(s.update.secondValue, 1);
    }
    Enlighten::Spotlight spot;
    // The saved record is a plain byte vector, so it is copied into a typed local instead of being
    // cast in place, which would break the aliasing rules.
    std::memcpy(&spot, worker.seen[0].record.data(), sizeof spot);
    // 0.5236 is 30 degrees in radians. The inner angle follows from it: tan(0.2618) = 0.26795,
    // times 0.71875 is 0.19259, and twice its arctangent is 0.3805.
    EXPECT_NEAR(spot.coneAngle, 0.5236f, 1e-4f);
    EXPECT_NEAR(spot.innerAngle, 0.3805f, 1e-4f);
    // This compares addresses: the record refers to the caller's table and holds no copy of it.
    EXPECT_EQ(spot.falloffTable, falloff);
    EXPECT_EQ(spot.position[3], 1.0f);
    EXPECT_EQ(spot.range, 10.0f);
    Enlighten::DirectionalLight sun;
    std::memcpy(&sun, worker.seen[1].record.data(), sizeof sun);
    EXPECT_EQ(sun.reserved2, -1);
    EXPECT_EQ(std::vector<float>(sun.direction, sun.direction + 4), (std::vector<float>{0, 0, 1, 0}))
                                   << "identity rotation faces +z";
    Enlighten::PointLight point;
    std::memcpy(&point, worker.seen[2].record.data(), sizeof point);
    EXPECT_EQ(point.reserved2, 0);
    EXPECT_EQ(point.falloffTable, falloff);
}

TEST(GILightUpdates, DirectionColourAndSpotAngles)
{
    gi::GILightSource light;
    light.type = 1;
    // 90 degrees about x: forward (0, 0, 1) turns to (0, -1, 0).
    const float s = std::sqrt(0.5f);
    // The quaternion is (sin 45°, 0, 0, cos 45°), with w last. The turned forward vector has y =
    // -2wx = -2 x 0.5 = -1 and z = 1 - 2x² = 0.
    light.rotation[0] = s;
    light.rotation[3] = s;
    float d[4];
    gi::GetGILightDirection(light, d);
    EXPECT_NEAR(d[0], 0.0f, 1e-6f);
    EXPECT_NEAR(d[1], -1.0f, 1e-6f);
    EXPECT_NEAR(d[2], 0.0f, 1e-6f);
    light.type = 2;
    gi::GetGILightDirection(light, d);
    EXPECT_EQ(std::vector<float>(d, d + 4), std::vector<float>(4, 0.0f)) << "a point light has none";

    const struct
    {
        float product;
        float linear;
    } colours[] = {{1.0f, 1.0f}, {0.5f, 0.21404f}, {0.04f, 0.04f / 12.92f}, {2.0f, 4.5948f}, {0.0f, 0.0f}};
    float colour[4];
    // The rows cover each part of the curve: 0.04 lies on the straight segment and is divided by
    // 12.92, 0.5 is on the sRGB curve, and 2.0 gives 2 to the power 2.2, which shows that values
    // above 1 are not clamped.
    for (const auto& c : colours)
    {
        light.intensity = c.product; // white, bounce intensity 1: the product is the intensity
        gi::GetGILightColour(light, colour);
        EXPECT_NEAR(colour[0], c.linear, 1e-4f) << c.product;
        EXPECT_EQ(colour[1], colour[0]);
        EXPECT_EQ(colour[3], c.product) << "alpha scaled, not converted";
    }
    // Intensity 1 with bounce intensity 0.5 has the same product as the 0.5 row, so it must give
    // the same result. Scaling after the conversion would give 0.5 instead of 0.21404.
    light.intensity = 1.0f;
    light.bounceIntensity = 0.5f;
    gi::GetGILightColour(light, colour);
    EXPECT_NEAR(colour[2], 0.21404f, 1e-4f);

    float cone = 0, inner = 0;
    gi::GetGISpotAngles(30.0f, cone, inner);
    EXPECT_NEAR(cone, 0.5236f, 1e-4f);
    EXPECT_NEAR(inner, 2.0 * std::atan(0.71875 * std::tan(0.2618)), 1e-4f);
}

TEST(GILightUpdates, AStoppedWorkerTakesTheLightBeforeTheCallReturns)
{
    Geo::ScopedCountingAllocator counted;
    {
        auto* manager = Geo::GeoNew<Enlighten::MultithreadCpuUpdateManager>(Enlighten::UpdateManagerProperties(),
                                                                               nullptr);
        gi::GILightSource light;
        light.type = 1;
        // A directional light has no falloff, so a null table is accepted here. The count is read
        // straight after the call, with no Update or Flush between, so the light must already have
        // arrived.
        ASSERT_TRUE(gi::UpdateGILight({3, 3}, light, manager, nullptr));
        EXPECT_EQ(manager->GetLightCount(), 1u);
        ASSERT_TRUE(gi::UpdateGILight({3, 3}, light, manager, nullptr));
        EXPECT_EQ(manager->GetLightCount(), 1u) << "the same GUID replaces its light";
        manager->RemoveLight({3, 3});
        EXPECT_EQ(manager->GetLightCount(), 0u);
        // The manager has to be released before the block ends, as the allocator count is checked
        // right after it.
        manager->Release();
    }
    EXPECT_EQ(counted.Live(), 0);
}
