// The collectibles of the two kinds: one counts once per mode (a second contact changes nothing, a start
// in the same mode shows it collected, another mode counts it again), the first kind's pop grows, shrinks
// and hides at 1 s, the second kind counts on its own count and does nothing while switched off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "game/core/GameProgress.h"
#include "game/core/Singleton.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/GameSession.h"
#include "game/audio/ExperienceSystem.h"
#include "game/level/PropController.h"
#include "game/ui/LevelUtilities.h"
#include "game/level/pickups/Collectibles.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/tests/AchievementSetup.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"

namespace collectibles_tests
{
namespace TE = TorvoEngine;

class Collectibles : public testing::Test
{
protected:
    void SetUp() override
    {
        store.Open();
        session = gametest::Create<GameSession>();
        Singleton<GameSession>::s_instance = session;
        Mode("garage-1");
    }
    void TearDown() override
    {
        for (CollectibleItem* item : items)
            item->OnDestroy(); // leaves the notification and game-state events
        Singleton<GameSession>::s_instance = nullptr;
        store.Close();
    }
    void Mode(const char* level)
    {
        session->m_mode = 4;
        session->m_levelKind = 3;
        session->m_setALevelName = rt::StringNew(level);
    }
    template <class T> T* Pickup()
    {
        auto* item = gametest::Create<T>();
        item->Start();
        items.push_back(item);
        return item;
    }
    std::vector<CollectibleItem*> items;

    gametest::LiveOpsProgress store;
    GameSession* session = nullptr;
};

TEST_F(Collectibles, APickupCountsOncePerModeAndAgainInAnotherMode)
{
    auto* first = Pickup<PrimaryCollectible>();
    first->Collect();
    first->Collect(); // a second contact
    EXPECT_EQ(GameProgress::GetCollectedCountA(), 1);
    EXPECT_EQ(GameProgress::GetCollectedCountB(), 0);

    // The level again in the same mode: the pickup starts collected and counts nothing.
    auto* again = Pickup<PrimaryCollectible>();
    EXPECT_TRUE(again->IsCollected());
    again->Collect();
    EXPECT_EQ(GameProgress::GetCollectedCountA(), 1);

    // Another mode's text: it counts again.
    Mode("garage-2");
    auto* other = Pickup<PrimaryCollectible>();
    EXPECT_FALSE(other->IsCollected());
    other->Collect();
    EXPECT_EQ(GameProgress::GetCollectedCountA(), 2);
    EXPECT_EQ(GameProgress::get_CollectibleTotalA(), 45);
    EXPECT_EQ(GameProgress::get_CollectibleTotalB(), 15);
}

TEST_F(Collectibles, TheFirstKindPopsThenHides)
{
    static TE::Vector3 scale{1, 1, 1};
    using Id = TE::icall::Id;
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>([](TE::Transform*, TE::Vector3* v)
                                                                 { *v = scale; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](TE::Transform*, TE::Vector3* v)
                                                                 { scale = *v; });
    auto* item = Pickup<PrimaryCollectible>();
    item->Collect();
    EXPECT_TRUE(item->m_animating);
    EXPECT_FALSE(item->m_hidden) << "shown while it pops";
    gametest::Engine().deltaTime = 0.1f;
    item->Update(); // growing
    EXPECT_NEAR(scale.x, 1.1f, 1e-5f);
    for (int i = 0; i < 8; ++i)
        item->Update();
    EXPECT_TRUE(item->m_animating);
    // At exactly 0.2 s it shrinks already: one frame up, eight down.
    EXPECT_NEAR(scale.x, 1.1f - 0.8f, 1e-4f) << "grew until 0.2 s, then shrank";
    item->Update(); // 1 s
    EXPECT_FALSE(item->m_animating);
    EXPECT_TRUE(item->m_hidden);
    gametest::Engine().deltaTime = 0.02f;
    gametest::PutBackBodies();
}

TEST_F(Collectibles, TheSecondKindCountsOnItsOwnAndNotWhileOff)
{
    auto* item = Pickup<SecondaryCollectible>();
    item->SetDisabled(true);
    item->Collect();
    EXPECT_EQ(GameProgress::GetCollectedCountB(), 0);
    item->SetDisabled(false);
    item->Collect();
    item->Collect();
    EXPECT_EQ(GameProgress::GetCollectedCountB(), 1);
    EXPECT_EQ(GameProgress::GetCollectedCountA(), 0);
    // The first kind's flag in this mode is a key of its own.
    auto* first = Pickup<PrimaryCollectible>();
    EXPECT_FALSE(first->IsCollected());
}

// Each collect earns the kind's award; the one that brings the kind's count to its total (45, 15) earns
// the completing award on top. A second contact earns nothing.
TEST_F(Collectibles, ACollectEarnsItsKindsExperienceAndTheLastOneTheCompletingAwardToo)
{
    rt::NewObject<GameConfiguration>()->OnDataFileLoaded(rt::StringNew(
        R"({"experience_levels": {"2": "100000"}, "experience_awards": {"CollectibleFound": "3",)"
        R"( "CollectiblesCompleted": "50", "SecondCollectibleFound": "7", "SecondCollectiblesCompleted": "500"}})"));
    auto* experience = gametest::Create<ExperienceSystem>();
    Singleton<ExperienceSystem>::s_instance = experience;
    experience->Awake();
    experience->Start();
    const int32_t start = experience->get_Experience();
    struct Case
    {
        const char* what;
        bool secondKind;
        int countBefore; // the kind's count raised to this before the collect
        int earned;
    };
    const Case cases[] = {
        {"the first kind's first pickup", false, 0, 3},
        {"the first kind's 45th pickup", false, 44, 3 + 50},
        {"the first kind past its total", false, 45, 3},
        {"the second kind's pickup", true, 0, 7},
        {"the second kind's 15th pickup", true, 14, 7 + 500},
    };
    int n = 0;
    int32_t before = start;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Mode(("award-" + std::to_string(n++)).c_str());
        while ((c.secondKind ? GameProgress::GetCollectedCountB() : GameProgress::GetCollectedCountA()) <
               c.countBefore)
            c.secondKind ? GameProgress::IncrementCollectedCountB() : GameProgress::IncrementCollectedCountA();
        CollectibleItem* item = c.secondKind ? static_cast<CollectibleItem*>(Pickup<SecondaryCollectible>())
                                             : static_cast<CollectibleItem*>(Pickup<PrimaryCollectible>());
        item->Collect();
        item->Collect();
        EXPECT_EQ(experience->get_Experience() - before, c.earned);
        before = experience->get_Experience();
    }
    Singleton<ExperienceSystem>::s_instance = nullptr;
    GameConfiguration::s_sections = nullptr;
    GameConfiguration::s_isReady = false;
    GameConfiguration::s_ready = nullptr;
}

// The second kind's prop: on when the pickup is collected; switching the pickup off switches it on and
// back on switches it off.
TEST_F(Collectibles, TheSecondKindSwitchesItsPropWhenCollectedAndWhenSwitchedOffOrOn)
{
    auto* item = gametest::Create<SecondaryCollectible>();
    auto* prop = static_cast<PropController*>(gametest::AddSibling(item, rt::ClassOf<PropController>()));
    item->Start();
    items.push_back(item);
    item->SetDisabled(true);
    EXPECT_TRUE(prop->get_IsActive());
    item->SetDisabled(false);
    EXPECT_FALSE(prop->get_IsActive());
    item->Collect();
    EXPECT_TRUE(prop->get_IsActive());
}
// The tracked achievements follow the achievement table's limits: a count that reaches a table's limit
// reports (however the achievement is named), one below it does not; the kind's first pickup reports too.
TEST_F(Collectibles, TheTrackedAchievementsReportAtTheTablesLimits)
{
    gametest::AchievementSetup achievements = gametest::InstallAchievements();
    achievements.Define(PrimaryCollectible::kCountAchievements[0], 2.0);
    achievements.Define(PrimaryCollectible::kCountAchievements[1], 3.0);
    achievements.Define(SecondaryCollectible::kCountAchievement, 1.0);
    Mode("table-1");
    Pickup<PrimaryCollectible>()->Collect();
    EXPECT_EQ(achievements.Reports(PrimaryCollectible::kFirstAchievement), 1);
    EXPECT_EQ(achievements.Reports(PrimaryCollectible::kCountAchievements[0]), 0) << "1 of 2";
    Mode("table-2");
    Pickup<PrimaryCollectible>()->Collect();
    EXPECT_EQ(achievements.Reports(PrimaryCollectible::kCountAchievements[0]), 1) << "2 of 2";
    EXPECT_EQ(achievements.Reports(PrimaryCollectible::kCountAchievements[1]), 0) << "2 of 3";
    Pickup<SecondaryCollectible>()->Collect();
    EXPECT_EQ(achievements.Reports(SecondaryCollectible::kCountAchievement), 1) << "1 of 1";
    gametest::RemoveAchievements();
}
// The second kind collected through a prop's relay: a circle prop collects at once; a cone prop (up along
// y, 60 degrees wide, reach 2) by distance, strictly within the reach, or by the angle of the offset from the
// relay's object to the pickup; nothing while the pickup is off or without a relay.
TEST_F(Collectibles, TheSecondKindIsCollectedThroughAPropsRelayByThePropsReach)
{
    struct Case
    {
        const char* what;
        int32_t shape;
        TE::Vector3 pickup; // the prop stands at the origin, the relay's object at `relay`
        TE::Vector3 relay;
        bool relayed, disabled, collected;
    };
    const Case cases[] = {
        {"a circle prop", PropController::kCircle, {9, 9, 0}, {0, 0, 0}, true, false, true},
        {"a cone prop, within its reach", PropController::kCone, {1.5f, -1, 0}, {5, 5, 0}, true, false, true},
        {"at the cone's reach, within its angle", PropController::kCone, {0, 2, 0}, {0, 0, 0}, true, false, true},
        {"at the cone's reach, outside its angle", PropController::kCone, {2, 0, 0}, {0, 0, 0}, true, false, false},
        {"beyond the cone's reach, within its angle", PropController::kCone, {1, 5, 0}, {0, 0, 0}, true, false, true},
        {"beyond the cone's reach, outside it", PropController::kCone, {5, 1, 0}, {0, 0, 0}, true, false, false},
        {"the pickup switched off", PropController::kCircle, {0, 0, 0}, {0, 0, 0}, true, true, false},
        {"no relay", PropController::kCircle, {0, 0, 0}, {0, 0, 0}, false, false, false},
    };
    // The props stand upright: their directions are the world's.
    gametest::ReplaceBody<TE::icall::Id::Transform_INTERNAL_CALL_TransformDirection>(
        [](TE::Transform*, TE::Vector3* direction, TE::Vector3* result) { *result = *direction; });
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Mode(("relay-" + std::to_string(n++)).c_str());
        auto* item = Pickup<SecondaryCollectible>();
        gametest::NativeOf(item->get_gameObject())->position = c.pickup;
        auto* prop = gametest::Create<PropController>();
        prop->m_shape = c.shape;
        prop->m_size = 2.0f;
        prop->m_margin = 0.0f;
        prop->m_coneAngle = 60.0f;
        auto* collider = gametest::Create<TE::BoxCollider>();
        gametest::NativeOf(collider->get_gameObject())->position = c.relay;
        if (c.relayed)
        {
            auto* relay = gametest::AddSibling(collider, rt::ClassOf<PropMessageRelay>());
            static_cast<PropMessageRelay*>(relay)->m_prop = prop;
        }
        item->SetDisabled(c.disabled);
        const int32_t before = GameProgress::GetCollectedCountB();
        item->OnTriggerStay(collider);
        EXPECT_EQ(item->IsCollected(), c.collected);
        EXPECT_EQ(GameProgress::GetCollectedCountB(), before + (c.collected ? 1 : 0));
    }
    gametest::PutBackBodies();
}
} // namespace collectibles_tests
