// The collect-set achievement: what it watches, what counts at once, when it reports and when it goes.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/GameSession.h"
#include "game/level/props/CollectSetAchievement.h"
#include "game/scenery/CollectibleItem.h"
#include "game/ui/tests/AchievementSetup.h"

namespace
{
namespace TE = TorvoEngine;
constexpr const char* kAchievement = "yard_set";

// Each test gets its own progress folder, achievement table, session, set root and tracker. The
// tracker is left without an item name and unstarted, so a test can first lay out items and stored
// progress.
class CollectSetAchievementTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        gametest::Create<GameProgress>()->Awake();
        m_achievements = gametest::InstallAchievements();
        m_achievements.Define(kAchievement, 1);
        auto* session = gametest::Create<GameSession>();
        session->m_mode = 4;
        session->m_levelKind = 3;
        // The same level name that Stored writes under; with another name here, items stored by
        // the tests would not count for this session's level.
        session->m_setALevelName = rt::StringNew("yard");
        Singleton<GameSession>::s_instance = session;
        m_root = rt::NewObject<TE::GameObject>(rt::StringNew(CollectSetAchievement::kSetRootName));
        m_tracker = gametest::Create<CollectSetAchievement>();
        m_tracker->m_achievementId = rt::StringNew(kAchievement);
    }
    void TearDown() override
    {
        Singleton<GameSession>::s_instance = nullptr;
        gametest::RemoveAchievements();
        std::error_code ignored;
        // The error_code overload reports a failed removal through its argument instead of
        // throwing, so leftover files cannot fail a test.
        std::filesystem::remove_all(m_dir, ignored);
        gametest::ResetEngine();
    }
    CollectibleItem* Item(const char* name, bool underRoot = true)
    {
        auto* item = gametest::Create<CollectibleItem>();
        item->get_gameObject()->set_name(rt::StringNew(name));
        if (underRoot)
            item->get_transform()->SetParent(m_root->get_transform(), false);
        return item;
    }
    // Writes the item straight into the saved progress without touching a scene object, as if it
    // had been collected in an earlier run. Call it before Start, which takes its opening count
    // from there.
    static void Stored(const char* name)
    {
        GameProgress::CollectLevelItem(rt::StringNew("yard"), rt::StringNew(name), false);
    }
    // Asks the engine whether the object still exists; the m_tracker pointer itself stays non-null
    // after the tracker is removed.
    bool TrackerAlive() { return TE::Object::op_Implicit(m_tracker->get_gameObject()); }

    std::filesystem::path m_dir;
    gametest::AchievementSetup m_achievements;
    TE::GameObject* m_root = nullptr;
    CollectSetAchievement* m_tracker = nullptr;
};

TEST_F(CollectSetAchievementTest, TheWholeSetReportsOnceItsLastItemIsCollectedEachCountedOnce)
{
    CollectibleItem* a = Item("gem_a");
    CollectibleItem* b = Item("gem_b");
    Item("gem_c")->get_gameObject()->SetActive(false); // inactive items belong to the set too
    // One of three is already stored, so Start opens at 1 of 3 and two live collects remain.
    Stored("gem_c");
    m_tracker->m_itemName = rt::StringNew(CollectSetAchievement::kWholeSetMarker);
    m_tracker->Start();
    EXPECT_EQ(m_tracker->m_names->get_Count(), 3);
    EXPECT_EQ(m_tracker->m_total, 3);
    EXPECT_EQ(m_tracker->m_collected, 1);

    a->Collect();
    EXPECT_EQ(m_achievements.Reports(kAchievement), 0);
    // Shown again so that the repeat starts from a visible item; the count must still stay at 2.
    a->SetHidden(false);
    a->Collect(); // no longer watched: not counted again
    EXPECT_EQ(m_tracker->m_collected, 2);
    EXPECT_EQ(m_achievements.Reports(kAchievement), 0);
    // The count goes from 2 to 3, equal to the total, and this step brings the single report.
    b->Collect();
    EXPECT_EQ(m_tracker->m_collected, 3);
    EXPECT_EQ(m_achievements.Reports(kAchievement), 1);
    EXPECT_EQ(m_achievements.Progress(kAchievement), 100.0);
}

TEST_F(CollectSetAchievementTest, ASetCollectedBeforeNeverReportsAndAMissingItemIsNotCounted)
{
    Item("gem_a");
    // Collected equals total (1 of 1) as soon as Start ends, yet nothing is reported: matching
    // counts at the start are not a collect.
    Stored("gem_a");
    m_tracker->m_itemName = rt::StringNew("gem_a");
    m_tracker->Start();
    EXPECT_EQ(m_tracker->m_total, 1);
    EXPECT_EQ(m_tracker->m_collected, 1);
    EXPECT_TRUE(TrackerAlive());
    EXPECT_EQ(m_achievements.Reports(kAchievement), 0);

    // A named item the scene lacks leaves nothing to watch: the tracker goes.
    auto* lost = gametest::Create<CollectSetAchievement>();
    lost->m_itemName = rt::StringNew("gem_missing");
    lost->Start();
    EXPECT_EQ(lost->m_total, 0);
    EXPECT_FALSE(TE::Object::op_Implicit(lost->get_gameObject()));
}

TEST_F(CollectSetAchievementTest, ACompletedAchievementRemovesTheTrackerAndTeardownStopsWatching)
{
    // The record is completed before Awake runs, since Awake is where the tracker removes itself.
    m_achievements.table->SetRecord(rt::StringNew(kAchievement), 100.0, true, false);
    m_tracker->Awake();
    EXPECT_FALSE(TrackerAlive());

    // Back to incomplete, otherwise the second tracker would go in its Awake too.
    m_achievements.table->SetRecord(rt::StringNew(kAchievement), 0.0, false, false);
    auto* tracker = gametest::Create<CollectSetAchievement>();
    tracker->m_achievementId = rt::StringNew(kAchievement);
    tracker->Awake();
    // Not under the set root: a single named item is found anyway, which the live tracker after
    // Start shows.
    CollectibleItem* a = Item("gem_a", false);
    tracker->m_itemName = rt::StringNew("gem_a");
    tracker->Start();
    ASSERT_TRUE(TE::Object::op_Implicit(tracker->get_gameObject()));
    // Without this the collect below would raise the count to 1.
    tracker->Teardown();
    a->Collect();
    EXPECT_EQ(tracker->m_collected, 0);
}
} // namespace
