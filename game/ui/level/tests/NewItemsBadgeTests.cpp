// The new-items badge: its count is the received items minus the count at the last look; count events of
// kinds 2 to 4 set the look (others are ignored); a boost that starts refreshes it; the last badge woken
// is the static one.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/liveops/BoostTimer.h"
#include "game/ui/level/NewItemsBadge.h"

namespace new_items_badge_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// Runs the badge against real progress storage in a fresh folder, with its label's text recorded
// in a map. The badge subtracts a stored seen count from a stored item count, and is driven by its
// own lifecycle methods, by count events and by the boost timer. The last two reach it through
// static delegates, which the fixture clears around each test.
std::map<const void*, std::string> g_texts;

class NewItemsBadgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        // The progress object has to be awake before the counts below are stored, and the folder
        // fresh before it wakes.
        gametest::Create<GameProgress>()->Awake();
        EventManager::ListenerHolder<CountEvent>::m_handler = nullptr;
        BoostTimer::s_started = nullptr;
        BoostTimer::s_endTime = 0.0f;
        GameProgress::s_cloudStoreReady = true;
        g_texts.clear();
        gametest::RecordTexts(g_texts);
        // 7 items received and 3 seen make the starting count 7 - 3 = 4.
        GameProgress::SetItemCount(rt::StringNew(NewItemsBadge::kItemsKey), 7);
        GameProgress::SetInt(rt::StringNew(NewItemsBadge::kSeenKey), 3, GameProgress::kLocal);
        m_badge = gametest::Create<NewItemsBadge>();
        m_badge->m_label = gametest::Create<TE::TextMesh>();
    }
    void TearDown() override
    {
        EventManager::ListenerHolder<CountEvent>::m_handler = nullptr;
        BoostTimer::s_started = nullptr;
        GameProgress::s_cloudStoreReady = false;
        NewItemsBadge::s_instance = nullptr;
        gametest::PutBackBodies();
    }
    std::string Label() { return g_texts[gametest::NativeOf(m_badge->m_label)]; }
    NewItemsBadge* m_badge = nullptr;
};

TEST_F(NewItemsBadgeTest, TheCountIsTheItemsSinceTheLastLookAndCountEventsSetTheLook)
{
    m_badge->Awake();
    EXPECT_EQ(NewItemsBadge::get_Instance(), m_badge);
    m_badge->OnEnable();
    EXPECT_EQ(m_badge->m_seenCount, 3);
    EXPECT_EQ(m_badge->m_shownCount, 4);
    EXPECT_EQ(Label(), "4");
    // Kinds 1 and 5 lie just outside the accepted range on either side, so the 6 they carry must
    // not replace the 3.
    for (int32_t kind : {1, 5})
    {
        EventManager::Send<CountEvent>(CountEvent{kind, 6});
        EXPECT_EQ(m_badge->m_seenCount, 3) << kind;
    }
    // An accepted kind makes its value the seen count: 7 - 6 leaves 1.
    EventManager::Send<CountEvent>(CountEvent{3, 6});
    EXPECT_EQ(m_badge->m_seenCount, 6);
    EXPECT_EQ(m_badge->m_count, 1);
    // Refreshed without animation: the shown count waits.
    EXPECT_EQ(m_badge->m_shownCount, 4);
    m_badge->SetSeenCount(7);
    EXPECT_EQ(m_badge->m_count, 0);
    m_badge->OnDisable();
    // Kind 2 would be accepted, so only the removed subscription keeps the seen count at 7 instead
    // of 1.
    EventManager::Send<CountEvent>(CountEvent{2, 1});
    EXPECT_EQ(m_badge->m_seenCount, 7);
}

TEST_F(NewItemsBadgeTest, AStartingBoostRefreshesTheBadgeAndWithoutTheCloudStoreNothingIsCounted)
{
    m_badge->Awake();
    m_badge->OnEnable();
    GameProgress::SetItemCount(rt::StringNew(NewItemsBadge::kItemsKey), 10);
    // The boost's start is the trigger here: the count becomes 10 - 3 = 7 with no direct call to
    // Refresh.
    BoostTimer::Begin(30.0f);
    EXPECT_TRUE(BoostTimer::get_IsActive());
    EXPECT_EQ(m_badge->m_count, 7);
    GameProgress::s_cloudStoreReady = false;
    GameProgress::SetItemCount(rt::StringNew(NewItemsBadge::kItemsKey), 20);
    // With the store not ready the refresh keeps the old count of 7; counting would have given 20
    // - 3 = 17.
    m_badge->Refresh(true);
    EXPECT_EQ(m_badge->m_count, 7);
    // Destroying the badge clears the static instance, so later callers get null and not a dead
    // object.
    m_badge->OnDestroy();
    EXPECT_EQ(NewItemsBadge::get_Instance(), nullptr);
}
} // namespace new_items_badge_tests
