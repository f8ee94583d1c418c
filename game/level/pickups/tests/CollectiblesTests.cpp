// The collectibles of the two kinds: one counts once per mode (a second contact changes nothing, a start
// in the same mode shows it collected, another mode counts it again), the first kind's pop grows, shrinks
// and hides at 1 s, the second kind counts on its own count and does nothing while switched off.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameProgress.h"
#include "game/core/Singleton.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/GameSession.h"
#include "game/level/pickups/Collectibles.h"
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
} // namespace collectibles_tests
