// The hidden custom part: taps are the frame's last began touch, cast through the camera against the tap
// layer; the third tap on the pickup collects it once, and a collected pickup is gone at the next start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/level/pickups/HiddenPartPickup.h"
#include "game/vehicle/parts/BasePart.h"

using TorvoEngine::icall::Id;
namespace TE = TorvoEngine;

namespace
{
// What the tap ray hits: the collider under a screen x (pickup at x < 100, a blocker at x >= 100), and the
// rays cast (their screen x and layer mask).
TE::Collider* g_pickupCollider = nullptr;
TE::Collider* g_blockerCollider = nullptr;
std::vector<std::pair<float, int32_t>> g_rays;
float g_lastScreenX = 0.0f;

class HiddenPart : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        g_rays.clear();
        gametest::ReplaceBody<Id::LayerMask_NameToLayer>(
            [](rt::String* name) -> int32_t
            { return rt::StringToUtf8(name) == HiddenPartPickup::kTapLayer ? 9 : -1; });
        gametest::ReplaceBody<Id::Camera_INTERNAL_CALL_ScreenPointToRay>(
            [](TE::Camera*, TE::Vector3* screen, TE::Ray* out)
            {
                g_lastScreenX = screen->x;
                *out = TE::Ray{};
            });
        gametest::ReplaceBody<Id::Physics_INTERNAL_CALL_Internal_Raycast>(
            [](TE::Vector3*, TE::Vector3*, TE::RaycastHit* hit, float distance, int32_t mask,
               TE::QueryTriggerInteraction) -> int32_t
            {
                EXPECT_GT(distance, 1e30f) << "a ray of unlimited length";
                g_rays.push_back({g_lastScreenX, mask});
                hit->m_Collider = g_lastScreenX < 100.0f ? g_pickupCollider : g_blockerCollider;
                return hit->m_Collider != nullptr ? 1 : 0;
            });
        gametest::ReplaceBody<Id::Collider_get_attachedRigidbody>([](TE::Collider*) -> TE::Rigidbody*
                                                                  { return nullptr; });
        m_pickup = gametest::Create<HiddenPartPickup>();
        g_pickupCollider =
            static_cast<TE::Collider*>(gametest::AddSibling(m_pickup, rt::ClassOf<TE::BoxCollider>()));
        auto* blocker = gametest::Create<BasePart>();
        g_blockerCollider =
            static_cast<TE::Collider*>(gametest::AddSibling(blocker, rt::ClassOf<TE::BoxCollider>()));
        m_camera = static_cast<TE::Camera*>(gametest::AddSibling(blocker, rt::ClassOf<TE::Camera>()));
        m_pickup->m_camera = m_camera;
        m_part = gametest::Create<BasePart>();
        m_part->set_name(rt::StringNew("GoldFrame"));
        m_part->m_tier = 2;
        m_pickup->m_customPart = m_part;
        CollectibleProgress::s_collectedCount = -1;
    }
    void TearDown() override
    {
        g_pickupCollider = g_blockerCollider = nullptr;
        gametest::Engine().touches.clear();
        gametest::PutBackBodies();
        gametest::ResetEngine();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    // One frame with these touches (screen x, phase).
    void Frame(std::vector<std::pair<float, TE::TouchPhase>> touches)
    {
        gametest::Engine().touches.clear();
        for (auto [x, phase] : touches)
        {
            TE::Touch touch{};
            touch.m_Position = TE::Vector2{x, 10.0f};
            touch.m_Phase = phase;
            gametest::Engine().touches.push_back(touch);
        }
        m_pickup->Update();
    }

    std::filesystem::path m_dir;
    HiddenPartPickup* m_pickup = nullptr;
    TE::Camera* m_camera = nullptr;
    BasePart* m_part = nullptr;
};

// Two touches beginning in one frame are one tap (the later one casts); moving touches and a tap on an
// object in front do not count; the third tap collects, once.
TEST_F(HiddenPart, TheThirdTapCollectsItOnce)
{
    m_pickup->Start();
    Frame({{10.0f, TE::TouchPhase::Began}, {20.0f, TE::TouchPhase::Began}});
    ASSERT_EQ(g_rays.size(), 1u);
    EXPECT_EQ(g_rays[0].first, 20.0f) << "the later touch";
    EXPECT_EQ(g_rays[0].second, 1 << 9) << "the tap layer only";
    Frame({{10.0f, TE::TouchPhase::Moved}});
    Frame({{150.0f, TE::TouchPhase::Began}}); // the blocker in front
    EXPECT_EQ(m_pickup->m_tapsNeeded, 2);
    Frame({{10.0f, TE::TouchPhase::Began}});
    EXPECT_FALSE(CollectibleProgress::IsCollected(m_part));
    EXPECT_FALSE(GameProgress::GetBool(m_pickup->m_progressKey, false, 1, nullptr));
    Frame({{10.0f, TE::TouchPhase::Stationary}, {30.0f, TE::TouchPhase::Began}});
    EXPECT_EQ(m_pickup->m_tapsNeeded, 0);
    EXPECT_TRUE(GameProgress::GetBool(m_pickup->m_progressKey, false, 1, nullptr));
    EXPECT_TRUE(CollectibleProgress::IsCollected(m_part));
    EXPECT_EQ(CollectibleProgress::GetNewCount(), 1) << "the new-count rose once";
    ASSERT_FALSE(gametest::LogLines().empty());
    EXPECT_EQ(gametest::LogLines().back(), std::string(HiddenPartPickup::kDefaultKey) + " found");

    Frame({{10.0f, TE::TouchPhase::Began}}); // the invisible pickup still takes taps, collecting nothing
    EXPECT_EQ(m_pickup->m_tapsNeeded, -1);
    EXPECT_EQ(CollectibleProgress::GetNewCount(), 1);
}

// A collected pickup is destroyed at the next start, even when its part had been owned before; without a
// camera of its own it takes the main camera (none here: it never casts).
TEST_F(HiddenPart, ACollectedPickupIsGoneAtTheNextStart)
{
    CollectibleProgress::Unlock(m_part, rt::StringNew("earlier"));
    m_pickup->m_tapsNeeded = 1;
    m_pickup->Start();
    Frame({{10.0f, TE::TouchPhase::Began}});
    EXPECT_TRUE(GameProgress::GetBool(m_pickup->m_progressKey, false, 1, nullptr))
        << "the flag is written anyway";
    EXPECT_EQ(CollectibleProgress::GetNewCount(), 1);

    auto* again = gametest::Create<HiddenPartPickup>();
    again->Start();
    EXPECT_FALSE(TE::Object::op_Implicit(again->get_gameObject())) << "destroyed at start";

    auto* other = gametest::Create<HiddenPartPickup>();
    other->m_progressKey = rt::StringNew("AnotherHiddenPart");
    other->Start();
    EXPECT_TRUE(TE::Object::op_Implicit(other->get_gameObject()));
    g_rays.clear();
    gametest::Engine().touches.assign(1, TE::Touch{});
    other->Update();
    EXPECT_TRUE(g_rays.empty()) << "no camera: no ray";
}
} // namespace
