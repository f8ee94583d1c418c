// The reward box slots: unlock times by box type (the configuration's seconds first), skip costs
// (15 an hour unless configured, between 2 and 9999, truncated), the five time formats, AddBox before any
// row (stored slots over the default four, the pending offer only when all are full), stored texts that
// do not read (an empty slot, its key gone, one line), and one box's unlock on the virtual clock: the
// timer, notification 7 + slot, the server's confirmation, Ready, the tap that opens it, Empty.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "game/audio/NotificationScheduler.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/ConfigData.h"
#include "game/liveops/LootWheel.h"
#include "game/liveops/RewardBoxOpener.h"
#include "game/liveops/RewardBoxSlots.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/services/NetworkTimeService.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/GameConfiguration.h"

using namespace TorvoEngine;

namespace slot_tests
{
// A network-time service whose requests the test answers.
class SlotScriptedTime : public game::NetworkTimeService
{
public:
    // Each open request leaves its success callback here; calling one with a time in seconds plays
    // the server's answer.
    std::vector<Success> answers;
    // The failure callback is dropped, so a request stays open until the test answers it and never
    // fails by itself.
    void sync(Success onSuccess, Failure) override { answers.push_back(std::move(onSuccess)); }
    void pump() override {}
};

// The slot manager keeps its count, pending offer and instance in statics, so the fixture resets
// them before and after each test. Otherwise a box offered in one test would show up in the next.
class RewardBoxSlotTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.Open();
        SessionTimerManager::s_clock = 0.0;
        // The service is a member of the fixture and dies with it, which is why TearDown sets this
        // pointer back to null.
        OnlineServicesManager::s_networkTime = &m_time;
        RewardBoxSlotManager::s_slotCount = -1;
        // -1 means that no box is waiting to be offered.
        RewardBoxSlotManager::s_pendingBoxType = -1;
        RewardBoxSlotManager::s_instance = nullptr;
        // One timer update counts as one second, so Frames(30) stands for half a minute.
        gametest::Engine().deltaTime = 1.0f;
        gametest::Engine().timeScale = 0.0f;
        gametest::LogLines().clear();
    }
    void TearDown() override
    {
        RewardBoxSlotManager::s_slotCount = -1;
        RewardBoxSlotManager::s_pendingBoxType = -1;
        RewardBoxSlotManager::s_instance = nullptr;
        RewardBoxOpener::s_instance = nullptr;
        OnlineServicesManager::s_networkTime = nullptr;
        m_store.Close();
    }
    // Adds one section, written as "key = value" lines, to the game configuration. The dictionary
    // is made on the first call and shared by later ones, so a test can configure several
    // sections.
    static void Configure(const char* section, const char* text)
    {
        if (GameConfiguration::s_sections == nullptr)
            GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
        GameConfiguration::s_sections->Add(
            rt::StringNew(section), LootWheelRewardTable::SectionFromText(rt::StringNew(section), rt::StringNew(text)));
    }
    // The text kept for a slot, or "-" when the key does not exist, which tells a deleted key from
    // an empty text.
    static std::string Stored(int32_t slot)
    {
        return rt::StringToUtf8(
            GameProgress::GetString(RewardBoxSlotManager::SlotKey(slot), rt::StringNew("-"), GameProgress::kLocal, nullptr));
    }
    // Needs m_timers, so Sync has to run first.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            m_timers->Update();
    }
    // The session clock synced at `server` seconds (the first request goes out at 5 s).
    void Sync(int64_t server)
    {
        m_timers = gametest::Create<SessionTimerManager>();
        m_timers->Awake();
        // Starts from a stored clock offset of zero, so the server time comes from the answer
        // given below.
        GameProgress::SetInt(RT_STR(SessionTimerManager::kClockOffsetKey), 0, GameProgress::kLocal);
        Frames(6);
        // An ASSERT in a helper leaves only the helper; the calling test goes on after it.
        ASSERT_FALSE(m_time.answers.empty());
        m_time.answers.back()(server);
        // Dropping the answered requests lets a later check for a non-empty list prove that a new
        // request went out.
        m_time.answers.clear();
        ASSERT_TRUE(m_timers->HasServerTime());
    }

    gametest::LiveOpsProgress m_store;
    SlotScriptedTime m_time;
    SessionTimerManager* m_timers = nullptr;
};
} // namespace slot_tests

using slot_tests::RewardBoxSlotTest;

TEST_F(RewardBoxSlotTest, UnlockTimesSkipCostsAndTimeTexts)
{
    struct Hours
    {
        int32_t type, seconds;
    };
    // Type 7 and the invalid type -1 both get 72 hours, the longest time.
    for (const Hours& h : {Hours{0, 8 * 3600}, Hours{1, 24 * 3600}, Hours{2, 48 * 3600}, Hours{3, 2 * 3600},
                           Hours{4, 4 * 3600}, Hours{5, 16 * 3600}, Hours{6, 28 * 3600}, Hours{7, 72 * 3600},
                           Hours{-1, 72 * 3600}})
    {
        EXPECT_EQ(RewardBoxSlotManager::UnlockSeconds(h.type), h.seconds) << "type " << h.type;
    }
    // Three kinds of entry: a usable number for type 3, a zero for type 2 and a text that is no
    // number for type 1. Only the first replaces the default.
    Configure(RewardBoxSlotManager::kUnlockTimeSection, "Daily = 30\nGold = 0\nSilver = x\n");
    Configure(RewardBoxSlotManager::kSkipCostSection, "Gold = 60\nSilver = 0\n");
    EXPECT_EQ(RewardBoxSlotManager::UnlockSeconds(3), 30);
    EXPECT_EQ(RewardBoxSlotManager::UnlockSeconds(2), 48 * 3600) << "0 keeps the default";
    EXPECT_EQ(RewardBoxSlotManager::UnlockSeconds(1), 24 * 3600) << "no number keeps the default";
    struct Cost
    {
        int32_t type;
        float seconds;
        int32_t cost;
    };
    // At 15 an hour, 1800 s cost 7.5, cut to 7, and 300 s cost 1.25, raised to the minimum of 2.
    // Gold's configured 60 an hour makes 1800 s cost 30, while Silver's 0 falls back to 15.
    for (const Cost& c : {Cost{3, 1800, 7}, Cost{3, 300, 2}, Cost{3, 0, 2}, Cost{3, 1e9f, 9999}, Cost{2, 1800, 30},
                          Cost{1, 3600, 15}})
    {
        EXPECT_EQ(RewardBoxSlotManager::SkipCost(c.type, c.seconds), c.cost) << c.type << " " << c.seconds;
    }
    struct Text
    {
        int32_t seconds;
        const char* text;
    };
    // 3700 s are 1 h 1 min 40 s, and the seconds are dropped once hours are shown. A second unit
    // of zero is left out, so 3600 s read "1h" and not "1h 0m".
    for (const Text& t : {Text{3700, "1h 1m"}, Text{3600, "1h"}, Text{61, "1m 1s"}, Text{60, "1m"}, Text{59, "59s"},
                          Text{0, "0s"}})
    {
        EXPECT_EQ(rt::StringToUtf8(RewardBoxSlot::FormatTimeLeft(t.seconds)), t.text);
    }
}

TEST_F(RewardBoxSlotTest, BoxesWonBeforeAnyRowLandInFreeStoredSlotsAndOnlyAFullRowMakesAnOffer)
{
    // Slot 1 is filled behind the manager's back, so the boxes added next must go around it, to
    // slots 0, 2 and 3.
    GameProgress::SetString(RewardBoxSlotManager::SlotKey(1), rt::StringNew("Locked,Gold"), GameProgress::kLocal);
    RewardBoxSlotManager::AddBox(3);
    EXPECT_EQ(Stored(0), "Locked,Daily,new") << "stored slot 0";
    RewardBoxSlotManager::AddBox(4);
    EXPECT_EQ(Stored(2), "Locked,Race,new") << "slot 1 is taken";
    RewardBoxSlotManager::AddBox(5);
    EXPECT_EQ(Stored(3), "Locked,Wheel,new");
    EXPECT_EQ(RewardBoxSlotManager::s_pendingBoxType, -1);
    EXPECT_TRUE(RewardBoxSlotManager::AreAllSlotsFull());
    RewardBoxSlotManager::AddBox(6);
    EXPECT_EQ(RewardBoxSlotManager::s_pendingBoxType, 6) << "all four full: offered next time";
    // Counts the three boxes that found a slot; neither the text written directly to slot 1 nor
    // the pending box adds to it.
    EXPECT_EQ(GameProgress::GetInt(RT_STR(RewardBoxSlotManager::kReceivedKey), 0, GameProgress::kLocal, nullptr), 3);
}

TEST_F(RewardBoxSlotTest, AStoredTextThatDoesNotReadLeavesTheSlotEmptyWithOneLine)
{
    struct Case
    {
        const char* text;
        int32_t state;
    };
    // State and type names are read without regard to case, but a type given as a number is
    // refused. State 0 is Empty, 1 Locked and 3 Ready.
    for (const Case& c : {Case{"Locked,Nonsense", 0}, Case{"Sleeping,Gold", 0}, Case{"garbage", 0},
                          Case{"ready,silver", 3}, Case{"Locked,9", 0}, Case{"LOCKED,wooden,new", 1}})
    {
        GameProgress::SetString(RewardBoxSlotManager::SlotKey(0), rt::StringNew(c.text), GameProgress::kLocal);
        // Cleared for each case, so the count below holds only the lines this Setup wrote.
        gametest::LogLines().clear();
        auto* slot = gametest::Create<RewardBoxSlot>();
        slot->Ctor();
        slot->Setup(false, 0, -1);
        EXPECT_EQ(slot->get_State(), c.state) << c.text;
        if (c.state == 0)
        {
            EXPECT_EQ(Stored(0), "-") << c.text << ": the key is gone";
            EXPECT_EQ(gametest::LogLines().size(), 1u) << c.text;
        }
    }
    // Depends on "LOCKED,wooden,new" being the last case: Setup wrote it back with the names in
    // their standard spelling and without the marker.
    EXPECT_EQ(Stored(0), "Locked,Wooden") << "the new-box marker is taken off once shown";
}

TEST_F(RewardBoxSlotTest, ABoxUnlocksOnTheServerClockAndOpensOnATap)
{
    Configure(RewardBoxSlotManager::kUnlockTimeSection, "Daily = 30\n");
    auto* scheduler = gametest::Create<NotificationScheduler>();
    Singleton<NotificationScheduler>::s_instance = scheduler;
    GameProgress::SetBool(RT_STR(NotificationScheduler::kPermissionKey), true, GameProgress::kLocal);
    // Posting does nothing here; the test reads the list of scheduled notifications instead.
    NotificationScheduler::s_post = [](ScheduledNotification*) {};
    // Comes before the box work because it also creates m_timers, which Frames drives below.
    Sync(1700000000);
    auto* manager = gametest::Create<RewardBoxSlotManager>();
    manager->Ctor();
    manager->m_unlockDialogPrefab = gametest::Create<RewardBoxSlotManager>()->get_gameObject();
    RewardBoxSlotManager::s_instance = manager;
    // The box goes to stored slot 0 as no row exists yet; the slot made next picks it up in Setup.
    RewardBoxSlotManager::AddBox(3);
    auto* slot = gametest::Create<RewardBoxSlot>();
    slot->Ctor();
    slot->m_manager = manager;
    slot->Setup(false, 0, -1);
    ASSERT_EQ(slot->get_State(), 1) << "Locked";
    EXPECT_TRUE(slot->m_playedNewBox);
    EXPECT_FLOAT_EQ(slot->GetTimeLeft(), 30.0f);
    slot->OnTap();
    ASSERT_TRUE(manager->IsShowingBoxDialog());
    // Kept in a local so that the popup can still be checked after the manager has let go of the
    // dialog.
    BoxUnlockPopup* popup = manager->m_unlockDialog;
    EXPECT_EQ(popup->m_mode, 2) << "nothing else unlocks: start unlocking";
    EXPECT_TRUE(popup->m_isOpen);
    EXPECT_EQ(popup->m_type, 3);
    EXPECT_FLOAT_EQ(popup->m_seconds, 30.0f);
    // 30 s at 15 an hour come to 0.125, so the expected price is the minimum of 2.
    EXPECT_EQ(popup->get_Cost(), RewardBoxSlotManager::SkipCost(3, 30.0f));
    manager->ConfirmUnlockDialog();
    EXPECT_FALSE(manager->IsShowingBoxDialog());
    EXPECT_FALSE(popup->m_isOpen) << "a confirm runs its callback once";
    EXPECT_EQ(slot->get_State(), 2) << "Unlocking";
    EXPECT_EQ(Stored(0), "Unlocking,Daily");
    EXPECT_TRUE(RewardBoxSlotManager::IsAnyUnlocking());
    ASSERT_NE(NotificationScheduler::s_scheduled, nullptr);
    ASSERT_EQ(NotificationScheduler::s_scheduled->get_Count(), 1);
    EXPECT_EQ(NotificationScheduler::s_scheduled->get_Item(0)->m_number, 7) << "7 + slot 0";
    // One second more than the 30 s unlock time, so the local countdown has run out.
    Frames(31);
    ASSERT_FALSE(m_time.answers.empty()) << "overdue: the server is asked";
    // The local countdown alone does not make the box ready; it stays Unlocking until the server
    // answers.
    EXPECT_EQ(slot->get_State(), 2);
    // The unlock began at about 1700000000 and needs 30 s, so a server time 60 s later is well
    // past its end.
    m_time.answers.back()(1700000000 + 60);
    // The test never updates the slot itself; the timers' next update carries it to Ready.
    Frames(1);
    EXPECT_EQ(slot->get_State(), 3) << "Ready";
    EXPECT_EQ(Stored(0), "Ready,Daily");
    EXPECT_FALSE(RewardBoxSlotManager::IsAnyUnlocking());
    EXPECT_EQ(GameProgress::GetInt(RT_STR(RewardBoxSlotManager::kUnlockedKey), 0, GameProgress::kLocal, nullptr), 1);
    // The same tap that showed the dialog on a locked box opens a ready one.
    slot->OnTap();
    EXPECT_EQ(slot->get_State(), 0) << "opened: Empty";
    EXPECT_EQ(Stored(0), "-");
    EXPECT_EQ(NotificationScheduler::s_scheduled->get_Count(), 0) << "the notification is cancelled";
}
