// The part box: a reward of 5 while the rewarded video's cooldown runs adds 10 with 10 pickup effects and
// grants reward type 7 once; a reward of 0 stores "collected without reward" and still grants the parts;
// a box collected on an earlier visit grants no parts; the unlock is announced once per box (code 26).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/ConfigData.h"
#include "game/liveops/VideoRewardTimer.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/scenery/PartBox.h"
#include "game/services/AnalyticsEvents.h"
#include "game/ui/GameConfiguration.h"

namespace
{
namespace TE = TorvoEngine;

// The codes of the object events received, in order of arrival. RecordCode is a plain function, so
// it needs a global to write to, and SetUp clears it for each test.
std::vector<int32_t> g_codes;
void RecordCode(ObjectCodeEvent event)
{
    g_codes.push_back(event.code);
}
int g_any = 0;
void CountAny()
{
    ++g_any;
}

// Builds boxes on a progress store opened for the test. The statics that the box touches are
// emptied both before and after a test, so no timer, handler or announcement passes from one test
// to the next.
class PartBoxTest : public testing::Test
{
protected:
    static constexpr int32_t kType = 3;

    void SetUp() override
    {
        m_store.Open();
        // The box's forward (the pickups and the preview go behind it) reads its rotation.
        gametest::ReplaceBody<TorvoEngine::icall::Id::Transform_INTERNAL_get_rotation>(
            [](TE::Transform* t, TE::Quaternion* out) { *out = gametest::NativeOf(t->get_gameObject())->rotation; });
        g_codes.clear();
        g_any = 0;
        Singleton<VideoRewardTimer>::s_instance = nullptr;
        PartBox::s_anyCollected = nullptr;
        PartBox::s_pendingAnnouncement = nullptr;
        // The existing listener chain is taken out and kept, so RecordCode starts a chain of its
        // own. TearDown puts the old chain back.
        m_codes = std::exchange(EventManager::ListenerHolder<ObjectCodeEvent>::m_handler, nullptr);
        EventManager::AddListener<ObjectCodeEvent>(
            rt::NewDelegate<EventManager::EventHandler<ObjectCodeEvent>, &RecordCode>());
        PartBox::add_AnyCollected(rt::NewDelegate<PartBox::AnyCollectedHandler, &CountAny>());
    }
    void TearDown() override
    {
        // The boxes must leave while this test's chains are still in place. The game-state chain
        // is not set aside in SetUp, so a box that skipped OnDestroy would stay in it after the
        // test.
        for (PartBox* box : m_boxes)
            box->OnDestroy(); // leaves the notification and game-state events
        EventManager::ListenerHolder<ObjectCodeEvent>::m_handler = m_codes;
        Singleton<VideoRewardTimer>::s_instance = nullptr;
        PartBox::s_anyCollected = nullptr;
        PartBox::s_pendingAnnouncement = nullptr;
        m_store.Close();
        gametest::PutBackBodies();
    }
    // Replaces the whole configuration with one section holding one entry. Keys and values are
    // parallel lists, so both need an Add, and the number is stored as text. The tests call this
    // before they create a box.
    void Configure(int32_t reward)
    {
        auto* section = rt::NewObject<ConfigData>(rt::StringNew(PartBox::kRewardSection),
                                                  static_cast<rt::Hashtable*>(nullptr));
        section->m_keys->Add(rt::StringNew(PartBox::kRewardKey));
        section->m_values->Add(rt::StringNew(std::to_string(reward).c_str()));
        GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
        GameConfiguration::s_sections->Add(rt::StringNew(PartBox::kRewardSection), section);
        GameConfiguration::s_isReady = true;
    }
    void CoolingDown()
    {
        auto* timer = gametest::Create<VideoRewardTimer>();
        Singleton<VideoRewardTimer>::s_instance = timer;
        // Puts the next video 100 seconds ahead of the current real time, which is what makes the
        // cooldown run. RunFrames itself only adds to the scaled time.
        timer->m_nextAvailableTime = gametest::Engine().realtime + 100.0f;
    }
    // A box named with the key marker under a parent that names its key.
    PartBox* Box(const char* level)
    {
        // The box's own object has the same name in each test, so the parent's name is what tells
        // boxes apart: under "Level3" the key is "Level3".
        auto* parent = rt::NewObject<TE::GameObject>(rt::StringNew(level));
        auto* box = gametest::Create<PartBox>();
        box->get_gameObject()->set_name(rt::StringNew("PartBox"));
        box->get_transform()->set_parent(parent->get_transform());
        box->m_partType = kType;
        box->m_partCount = 2;
        box->m_pickupEffect = rt::NewObject<TE::GameObject>(rt::StringNew("pickup"));
        box->m_announcement = rt::StringNew("announce");
        // The fields are filled in first, then the two start-up methods are called by hand in the
        // engine's order.
        box->Awake();
        box->Start();
        m_boxes.push_back(box);
        return box;
    }
    // Time moves before the coroutines step, so a wait sees the new time in the same frame. 40
    // frames of 0.05 cover 2 seconds.
    void RunFrames(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            gametest::Engine().time += 0.05f;
            gametest::StepCoroutines();
        }
    }
    gametest::LiveOpsProgress m_store;
    EventManager::EventHandler<ObjectCodeEvent>* m_codes = nullptr;
    std::vector<PartBox*> m_boxes;
};

TEST_F(PartBoxTest, AReward5DuringTheCooldownAdds10With10PickupsAndGrantsThePartsOnce)
{
    Configure(5);
    CoolingDown();
    Singleton<BuildConfig>::get_Instance()->Data()->m_analyticsEnabled = true;
    // Dropping the event list here means that the count further down sees only the records of this
    // test.
    AnalyticsEvents::s_events = nullptr;
    PartBox* box = Box("Level3");
    EXPECT_EQ(rt::StringToUtf8(box->get_Key()), "Level3");
    // Balance, parts and clones are read before the collect and compared as differences, so
    // earlier amounts do not matter.
    const int32_t balance = GameProgress::GetBalance();
    const int32_t parts = GameProgress::GetPartTotal(kType);
    const int clones = gametest::Engine().clones;
    box->Collect();
    // The collect is followed by frames because the pickup effects are counted only after the
    // coroutines have had time to run.
    RunFrames(40);
    EXPECT_EQ(box->m_granted, 10);
    EXPECT_EQ(GameProgress::GetBalance() - balance, 10);
    EXPECT_EQ(gametest::Engine().clones - clones, 10) << "one pickup effect per unit";
    EXPECT_EQ(GameProgress::GetPartTotal(kType) - parts, 2);
    // State 2 means collected with the reward. The test with a reward of 0 gets state 1 from the
    // same call.
    EXPECT_EQ(GameProgress::GetLevelItemState(rt::StringNew(""), rt::StringNew("Level3")), 2);
    EXPECT_EQ(g_any, 1);
    // The reward is reported with the amount granted.
    rt::List<AnalyticsRecord*>* events = AnalyticsEvents::Events();
    int reported = 0;
    for (int32_t i = 0; i < events->get_Count(); ++i)
        if (AnalyticsRecord* r = events->get_Item(i); rt::StringToUtf8(r->m_name) == PartBox::kRewardEvent)
        {
            ++reported;
            EXPECT_EQ(rt::StringToUtf8(r->m_parameters->get_Item(rt::StringNew("amount"))), "10");
        }
    EXPECT_EQ(reported, 1);
    AnalyticsEvents::s_events = nullptr;
    EXPECT_EQ(PartBox::RewardAmount(5, false), 5);
    // Doubling 2147483647 would give 4294967294, which does not fit in an int32, so the result
    // stays at the maximum instead of wrapping to a negative number.
    EXPECT_EQ(PartBox::RewardAmount(INT32_MAX, true), INT32_MAX) << "held to the int32 range";
}

TEST_F(PartBoxTest, AReward0StoresCollectedWithoutRewardAndStillGrantsTheParts)
{
    Configure(0);
    PartBox* box = Box("Level4");
    const int32_t balance = GameProgress::GetBalance();
    box->Collect();
    EXPECT_EQ(GameProgress::GetBalance(), balance);
    EXPECT_EQ(GameProgress::GetLevelItemState(rt::StringNew(""), rt::StringNew("Level4")), 1);
    // Compared without a starting value, so this relies on a store that holds no parts of type 3
    // yet. The 2 is the box's m_partCount.
    EXPECT_EQ(GameProgress::GetPartTotal(kType), 2);
}

TEST_F(PartBoxTest, ABoxCollectedOnAnEarlierVisitGrantsNoPartsAndNoReward)
{
    Configure(5);
    // Must come before the box is created: the box has already read the stored state when Box
    // returns, as the next check on m_storedCollected shows. The true stores state 2.
    GameProgress::CollectLevelItem(rt::StringNew(""), rt::StringNew("Level5"), true);
    PartBox* box = Box("Level5");
    EXPECT_TRUE(box->m_storedCollected);
    const int32_t balance = GameProgress::GetBalance();
    box->Collect();
    EXPECT_EQ(GameProgress::GetPartTotal(kType), 0);
    EXPECT_EQ(GameProgress::GetBalance(), balance) << "state 2: no reward again";
    EXPECT_FALSE(box->m_announcePending);
}

TEST_F(PartBoxTest, TheUnlockIsAnnouncedOncePerBoxAtTheNextNotification1)
{
    Configure(0);
    PartBox* box = Box("Level6");
    box->Collect();
    EXPECT_TRUE(box->m_announcePending);
    // Code 2 is not the awaited notification, so the announcement stays pending and no announce
    // code goes out.
    box->HandleNotification(2);
    // The empty test comes first because back() on an empty vector is undefined.
    EXPECT_TRUE(g_codes.empty() || g_codes.back() != PartBox::kAnnounceCode);
    box->HandleNotification(1);
    // The event carries only a code. The text travels separately through the static
    // s_pendingAnnouncement.
    EXPECT_EQ(PartBox::s_pendingAnnouncement, box->m_announcement);
    EXPECT_EQ(std::count(g_codes.begin(), g_codes.end(), PartBox::kAnnounceCode), 1);
    box->HandleNotification(1);
    EXPECT_EQ(std::count(g_codes.begin(), g_codes.end(), PartBox::kAnnounceCode), 1);
    // Another box of the same part type: the stored flag holds for the unlock.
    PartBox* again = Box("Level7");
    again->Collect();
    EXPECT_FALSE(again->m_announcePending) << "the stored flag suppresses a second announcement";
}

TEST_F(PartBoxTest, ABoxThatFitsNoNamingRuleHidesItselfAndStoresNothing)
{
    Configure(5);
    auto* box = gametest::Create<PartBox>();
    // This name does not fit and there is no parent to take a key from, so the key stays empty and
    // the box hides.
    box->get_gameObject()->set_name(rt::StringNew("Crate"));
    box->m_partType = kType;
    box->Awake();
    box->Start();
    // Added by hand because Box() is not used here. Without it TearDown would not call OnDestroy
    // on this box.
    m_boxes.push_back(box);
    EXPECT_EQ(rt::StringToUtf8(box->get_Key()), "");
    EXPECT_TRUE(box->m_hidden);
}
} // namespace
