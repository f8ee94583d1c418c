// The dessert screen's feeding: eight desserts in a row without a reward grow the character from 3.0 by
// x1.1 each (the seventh 5.85), the eighth passes the limit 6.0 (6.43) and the size goes back to 3.0;
// each feeding consumes one dessert of the slot's kind and counts it fed; a second dessert cannot be
// eaten while the size animates (0.5 s); the very first dessert brings the first reward of kind 2, which
// resets the size too; tables whose weights add up to nothing only show what they would give.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/EventManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/ConfigData.h"
#include "game/liveops/Dessert.h"
#include "game/liveops/DessertManager.h"
#include "game/liveops/InventoryPanel.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/AnalyticsReporter.h"
#include "game/ui/AnimatedCounter.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/tests/AchievementSetup.h"
#include "game/vehicle/parts/CharacterExpressions.h"

using namespace TorvoEngine;

namespace dessert_tests
{
// The replaced engine bodies are lambdas without captures, so the body they hand out and the
// collider they note are kept in these globals.
Rigidbody* g_body = nullptr;
Collider* g_disabled = nullptr;
int g_lookStarts = 0;
int g_looks = 0;
// Written by both look handlers, so it tells the part type of the latest event only.
int32_t g_lookPartType = -1;
void LookStarted(PartDragStartedEvent event)
{
    ++g_lookStarts;
    g_lookPartType = event.partType;
}
void LookedAt(PartDraggedEvent event)
{
    ++g_looks;
    g_lookPartType = event.partType;
}

// The shared setting is a manager and one slot of kind "cake", with a fixed random value and a
// fixed frame time. Reward tables are empty at first; tests that need rewards fill them and wake
// the manager again.
class DessertFeedingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.Open();
        // A fixed value makes each draw repeatable. Tests that need another outcome replace it,
        // and TearDown removes it because it is static.
        DessertManager::s_random = [] { return 0.5f; };
        // At 0.02 s a frame, the 0.5 s size animation takes 25 frames. The frame counts in the
        // tests follow from this, so changing the step means changing them too.
        gametest::Engine().deltaTime = 0.02f;
        gametest::Engine().timeScale = 1.0f;
        auto* kind = gametest::Create<Dessert>();
        // The slot's kind is known by this name. Tests add desserts under the same name, or the
        // slot would have nothing to consume.
        kind->m_dessertName = rt::StringNew("cake");
        m_slot = gametest::Create<DessertSlot>();
        m_slot->m_dessert = kind->get_gameObject();
        m_manager = gametest::Create<DessertManager>();
        m_manager->Ctor();
        m_manager->Awake();
    }
    void TearDown() override
    {
        DessertManager::s_random = nullptr;
        gametest::PutBackBodies();
        m_store.Close();
    }
    // Runs the manager's Update only. Coroutines do not move here; tests that depend on them call
    // StepCoroutines as well.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            m_manager->Update();
    }

    gametest::LiveOpsProgress m_store;
    DessertSlot* m_slot = nullptr;
    DessertManager* m_manager = nullptr;
};
} // namespace dessert_tests

using dessert_tests::DessertFeedingTest;

TEST_F(DessertFeedingTest, EightFeedingsGrowTheCharacterAndTheEighthResetsIt)
{
    // Ten are more than the eight eaten, so a refused feeding can't be put down to an empty stock.
    GameProgress::AddDesserts(rt::StringNew("cake"), 10);
    EXPECT_TRUE(GameProgress::HasDesserts());
    std::vector<float> sizes;
    float expected = 3.0f;
    for (int32_t feeding = 1; feeding <= 8; ++feeding)
    {
        m_manager->Feed(m_slot);
        // The size is read right after Feed: the new value is set at once, and only the visible
        // scaling takes time.
        sizes.push_back(m_manager->m_size);
        EXPECT_TRUE(m_manager->IsBusy());
        m_manager->Feed(m_slot); // busy: not eaten
        // Grows as 3.3, 3.63, 3.993, 4.392, 4.832, 5.315, 5.846 and 6.431. Only the last is above
        // 6.0.
        expected *= 1.1f;
        if (feeding < 8)
        {
            EXPECT_FLOAT_EQ(m_manager->m_size, expected) << "feeding " << feeding;
            // 24 frames are 0.48 s, just short of the animation's end; the two after the check
            // bring it to 0.52 s. The margin on both sides keeps rounding of the summed time from
            // deciding the result.
            Frames(24);
            EXPECT_TRUE(m_manager->IsBusy()) << "0.5 s of size animation";
            Frames(2);
        }
        else
        {
            EXPECT_GT(expected, 6.0f);
            EXPECT_NEAR(expected, 6.43f, 0.005f);
            EXPECT_FLOAT_EQ(m_manager->m_size, 3.0f) << "past the limit: back to the start size";
        }
        // The eighth round runs no frames after its feeding, so the character may still be busy
        // and that round is exempt.
        EXPECT_FALSE(m_manager->IsBusy() && feeding < 8);
    }
    // Index 6 is the seventh feeding, the last size kept below the limit.
    EXPECT_NEAR(sizes[6], 5.85f, 0.005f);
    EXPECT_EQ(m_manager->m_resets, 1);
    // 10 - 8 = 2. Feed was called sixteen times, so the eight calls made while busy consumed
    // nothing.
    EXPECT_EQ(GameProgress::GetDessertCount(rt::StringNew("cake")), 2);
    EXPECT_EQ(GameProgress::GetDessertsFed(), 8);
    EXPECT_EQ(GameProgress::GetDessertsHeld(), 2);
    // The size is also saved. The default of 0.0 would show up here if nothing had been stored.
    EXPECT_FLOAT_EQ(
        GameProgress::GetFloat(RT_STR(DessertManager::kSizeKey), 0.0f, GameProgress::kLocal, nullptr), 3.0f);
    // Eight fed satisfies "at least 8": the bound itself counts.
    EXPECT_TRUE(DessertManager::HasFedAtLeast(8));
    EXPECT_EQ(rt::StringToUtf8(DessertManager::GetFedTotalText()), "8");
}

TEST_F(DessertFeedingTest, TheFirstDessertBringsTheFirstKindTwoRewardAndResets)
{
    // Both entries weigh 10 and the coins come first in the table, so neither weight nor position
    // favours the kind-2 entry.
    auto* coins = rt::NewObject<DessertReward>();
    coins->m_kind = 8;
    coins->m_weight = 10;
    auto* counter = rt::NewObject<DessertReward>();
    counter->m_kind = 2;
    counter->m_weight = 10;
    m_manager->m_rewardsA->Add(coins);
    m_manager->m_rewardsA->Add(counter);
    // SetUp woke the manager with empty tables. Waking it again lets it take in the entries just
    // added.
    m_manager->Awake();
    GameProgress::AddDesserts(rt::StringNew("cake"), 3);
    m_manager->Feed(m_slot);
    EXPECT_EQ(GameProgress::GetCounterB(), 1) << "kind 2 adds to item counter 2";
    EXPECT_FLOAT_EQ(m_manager->m_size, 3.0f) << "a reward resets the size";
    // Tells a real reset from a size that never grew, since both would read 3.0.
    EXPECT_EQ(m_manager->m_resets, 1);
}

// A feeding is reported to analytics and to the feeding achievement; a won item is reported with its
// item code, the reward achievement is told, and the reward holder shows again after the size animation's
// time; a coin reward's shown coin is given the amount to burst at ten a second and bursts 1.3 s later.
TEST_F(DessertFeedingTest, FeedingsAndRewardsAreReportedAndTheRewardIsRevealedLater)
{
    // A managed error names itself instead of failing as an unknown exception.
    try
    {
    // Analytics is enabled in the build configuration because the test counts reported events
    // below.
    gametest::InstallBuildConfig(R"({"appVersion":"1.4.0","analyticsEnabled":true})");
    // Clears the static event list, so only this test's events are counted.
    AnalyticsEvents::s_events = nullptr;
    gametest::ReplaceBody<icall::Id::Transform_INTERNAL_get_rotation>([](Transform*, Quaternion* out)
                                                                      { *out = Quaternion{0, 0, 0, 1}; });
    gametest::ReplaceBody<icall::Id::Transform_INTERNAL_set_localScale>([](Transform*, Vector3*) {});
    // Clones of the shown prefab carry its burst counter.
    gametest::ReplaceBody<icall::Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(
        [](Object*, Vector3*, Quaternion*) -> Object*
        { return gametest::Create<FlyingRewardEmitter>()->get_gameObject(); });
    const gametest::AchievementSetup achievements = gametest::InstallAchievements();
    // With two feedings needed, the first must not report the achievement and the second must
    // report it once.
    achievements.Define(DessertManager::kFeedingAchievement, 2);
    auto* counter = rt::NewObject<DessertReward>();
    counter->m_kind = 2;
    counter->m_weight = 10;
    auto* coins = rt::NewObject<DessertReward>();
    coins->m_kind = 8;
    coins->m_weight = 10;
    coins->m_prefab = gametest::Create<FlyingRewardEmitter>()->get_gameObject();
    // Table order decides what a draw gives: the counter covers 0 to 10 of the total weight 20,
    // the coins 10 to 20. A random value of 0.75 makes 15 and lands on the coins.
    m_manager->m_rewardsA->Add(counter);
    m_manager->m_rewardsA->Add(coins);
    m_manager->m_rewardHolder = gametest::Create<Transform>()->get_gameObject();
    // The spot is a named child of the reward holder. The shown coin is expected under it at the
    // end of the test.
    auto* spot = gametest::Create<Transform>();
    spot->get_gameObject()->set_name(rt::StringNew(DessertManager::kRewardSpot));
    spot->SetParent(m_manager->m_rewardHolder->get_transform());
    auto* section = rt::NewObject<ConfigData>(rt::StringNew(DessertManager::kCoinSection), nullptr);
    // Equal bounds fix the coin amount at 30 whatever the random value is, so the balance can be
    // compared exactly.
    section->Add(rt::StringNew(DessertManager::kMinKey), rt::StringNew("30"));
    section->Add(rt::StringNew(DessertManager::kMaxKey), rt::StringNew("30"));
    GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
    GameConfiguration::s_sections->Add(rt::StringNew(DessertManager::kCoinSection), section);
    // Woken again only now, after the tables, the reward holder and the coin section are all in
    // place.
    m_manager->Awake();
    GameProgress::AddDesserts(rt::StringNew("cake"), 3);

    // Counts the events with one name. The list is checked for null on every pass because it was
    // set to null above and exists only once something creates it.
    const auto named = [](const char* name)
    {
        int n = 0;
        for (int32_t i = 0; AnalyticsEvents::Events() != nullptr && i < AnalyticsEvents::Events()->get_Count(); ++i)
            n += rt::StringToUtf8(AnalyticsEvents::Events()->get_Item(i)->m_name) == name ? 1 : 0;
        return n;
    };
    m_manager->Feed(m_slot); // the first dessert: the kind-2 entry
    EXPECT_EQ(named(DessertManager::kFedEvent), 1);
    EXPECT_GE(named(AnalyticsReporter::kGainedEvent), 1) << "the item's report";
    EXPECT_EQ(achievements.Reports(DessertManager::kFeedingAchievement), 0) << "one fed, two needed";
    EXPECT_EQ(achievements.Reports(DessertManager::kRewardAchievement), 1);
    // Hidden by hand, so that if it is active later the manager has shown it.
    m_manager->m_rewardHolder->SetActive(false);
    // 20 frames are 0.4 s, still within the 0.5 s animation.
    Frames(20);
    EXPECT_FALSE(m_manager->m_rewardHolder->get_activeSelf());
    // One whole frame: the manager's update, then the coroutines. Frames alone would leave
    // anything that waits in a coroutine standing still.
    const auto step = [&]
    {
        m_manager->Update();
        gametest::StepCoroutines();
    };
    // Ends as soon as the holder shows. The bound of 120 steps, 2.4 s of frame time, turns a
    // missing reveal into a failed check instead of an endless loop.
    for (int i = 0; i < 120 && !m_manager->m_rewardHolder->get_activeSelf(); ++i)
        step();
    EXPECT_TRUE(m_manager->m_rewardHolder->get_activeSelf()) << "shown again once the size animation's time passed";
    for (int i = 0; i < 300 && m_manager->IsBusy(); ++i)
        step();
    // An ASSERT, because a busy manager would ignore the next feeding and every check after it
    // would fail for the wrong reason.
    ASSERT_FALSE(m_manager->IsBusy());

    DessertManager::s_random = [] { return 0.75f; }; // below the chance 1.0: a draw; 0.75 of 20 is the coins
    m_manager->m_rewardChance = 1.0f;
    // The balance is compared as a difference, so coins held before this feeding do not matter.
    const int32_t before = GameProgress::GetBalance();
    m_manager->Feed(m_slot);
    EXPECT_EQ(GameProgress::GetBalance() - before, 30);
    EXPECT_EQ(achievements.Reports(DessertManager::kFeedingAchievement), 1) << "two fed";
    FlyingRewardEmitter* burst = nullptr;
    // The child is a clone made by the replaced instantiate body, which builds a new emitter each
    // time. The checks below therefore read the shown copy and not the table's prefab.
    if (spot->get_childCount() > 0)
        burst = spot->GetChild(0)->get_gameObject()->GetComponent<FlyingRewardEmitter>();
    ASSERT_NE(burst, nullptr) << "the shown coin stays at the reward spot without a mouth";
    // The whole amount goes to the burst: 30 coins at ten a second take three seconds.
    EXPECT_EQ(burst->m_count, 30);
    EXPECT_FLOAT_EQ(burst->m_rate, 10.0f);
    }
    catch (const rt::ManagedException& e)
    {
        ADD_FAILURE() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
    }
    // These lines stand after the catch, so a script exception still reaches them. They clear
    // static state that TearDown does not.
    GameConfiguration::s_sections = nullptr;
    gametest::RemoveAchievements();
    AnalyticsEvents::s_events = nullptr;
}

TEST_F(DessertFeedingTest, TablesWeighingNothingOnlyShowTheirReward)
{
    auto* counter = rt::NewObject<DessertReward>();
    counter->m_kind = 3;
    // Zero weight is the point of the test: the only entry adds nothing, so the table's total is 0
    // although it is not empty.
    counter->m_weight = 0;
    m_manager->m_rewardsA->Add(counter);
    m_manager->Awake();
    EXPECT_EQ(m_manager->m_totalWeight, 0.0f);
    DessertManager::s_random = [] { return 0.0f; }; // below the chance: a draw
    GameProgress::AddDesserts(rt::StringNew("cake"), 3);
    m_manager->Feed(m_slot); // the first: only a kind-2 entry would do; none
    // 30 frames are 0.6 s, past the 0.5 s animation, so the second feeding is accepted.
    Frames(30);
    m_manager->Feed(m_slot);
    EXPECT_EQ(GameProgress::GetCounterC(), 0) << "shown, not granted";
    // The single reset belongs to the second feeding. The first found no kind-2 entry and only
    // grew the size to 3.3, well below the limit.
    EXPECT_EQ(m_manager->m_resets, 1) << "a drawn reward still resets the size";
}

TEST_F(DessertFeedingTest, AThrownDessertIsEatenOnlyWhileTheCharacterIsFree)
{
    // Three desserts for two meals: when the second is refused, the stock is not the reason.
    GameProgress::AddDesserts(rt::StringNew("cake"), 3);
    auto* first = gametest::Create<ThrownDessert>();
    first->m_slot = m_slot;
    first->m_manager = m_manager;
    first->Eat();
    EXPECT_EQ(GameProgress::GetDessertsFed(), 1);
    EXPECT_TRUE(m_manager->IsBusy());
    auto* second = gametest::Create<ThrownDessert>();
    second->m_slot = m_slot;
    second->m_manager = m_manager;
    // A refusal must leave the thrown dessert usable, as the same object is eaten successfully
    // further down.
    second->Eat();
    EXPECT_EQ(GameProgress::GetDessertsFed(), 1) << "busy: the second stays uneaten";
    Frames(30);
    second->Eat();
    EXPECT_EQ(GameProgress::GetDessertsFed(), 2);
    auto* stray = gametest::Create<ThrownDessert>();
    stray->m_slot = m_slot;
    // The stock still holds one cake, so it is the missing manager that stops this one.
    stray->Eat(); // no manager: nothing
    EXPECT_EQ(GameProgress::GetDessertsFed(), 2);
}

TEST_F(DessertFeedingTest, WatchingTurnsToTheLookAndAHardHitPlaysItsExpressionWhenFree)
{
    using Id = TorvoEngine::icall::Id;
    // The size animation scales the character's holder: local scales kept nowhere.
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
        [](Transform*, Vector3* v) {
            *v = {1, 1, 1};
        });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](Transform*, Vector3*) {});
    try
    {
        auto* character = gametest::Create<CharacterExpressions>();
        m_manager->m_character = character->get_gameObject();
        m_manager->m_expressions = character;
        m_manager->StartWatching();
        // Watching sets expression 9, turns idle expressions off and makes the eyes follow the
        // pointer; StopWatching must bring back expression 0 and the idle ones.
        EXPECT_EQ(character->get_Current(), 9);
        EXPECT_FALSE(m_manager->m_idleEnabled);
        EXPECT_TRUE(character->get_FollowPointer());
        // Puts the plain look back by hand, as if another expression had just ended. The next
        // update must notice this and return to 9.
        character->SetExpression(0);
        Frames(1);
        EXPECT_EQ(character->get_Current(), 9) << "watching turns the plain look into the watching one";
        // 80 frames are 1.6 s, enough to pass the 1.5 s mark even without the frame run before.
        Frames(80); // 1.5 s of watching: its sound, then expression 7
        EXPECT_EQ(character->get_Current(), 7);
        m_manager->StopWatching();
        EXPECT_EQ(character->get_Current(), 0);
        EXPECT_TRUE(m_manager->m_idleEnabled);

        m_manager->m_idleEnabled = false; // no idle expression in between
        m_manager->OnDessertHitHard();
        // The reaction runs in a coroutine, so it shows only after a step.
        gametest::StepCoroutines();
        EXPECT_EQ(character->get_Current(), 3) << "a hard landing";
        // 30 steps of 0.02 s make 0.6 s, past the 0.5 s the expression is held.
        for (int i = 0; i < 30; ++i)
            gametest::StepCoroutines();
        EXPECT_EQ(character->get_Current(), 0) << "back after 0.5 s";
        // Gives the slot something to eat. Without it the feeding might not make the character
        // busy, and the check below would prove nothing.
        GameProgress::AddDesserts(rt::StringNew("cake"), 1);
        m_manager->Feed(m_slot);
        gametest::StepCoroutines();
        m_manager->OnDessertHitHard();
        gametest::StepCoroutines();
        // Only expression 3 is ruled out, because the one shown while eating is not this test's
        // concern.
        EXPECT_NE(character->get_Current(), 3) << "busy eating: no reaction";
    }
    catch (const rt::ManagedException& e)
    {
        FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
    }
}

TEST_F(DessertFeedingTest, TheCharacterLooksAtThePointerWhileWatchingAndAtTheDraggedDessertAfter)
{
    using Id = TorvoEngine::icall::Id;
    gametest::ReplaceBody<Id::Input_INTERNAL_get_mousePosition>([](Vector3* v) { *v = Vector3{10, 20, 0}; });
    // World points equal screen points here, so the look has a position without a real camera
    // projection.
    gametest::ReplaceBody<Id::Camera_INTERNAL_CALL_ScreenToWorldPoint>([](Camera*, Vector3* in, Vector3* out)
                                                                       { *out = *in; });
    m_manager->m_worldCamera = gametest::Create<Camera>();
    // SetUp does not touch these two events, so the test clears their handlers before and after
    // itself, and zeroes the counters too.
    EventManager::ListenerHolder<PartDragStartedEvent>::m_handler = nullptr;
    EventManager::ListenerHolder<PartDraggedEvent>::m_handler = nullptr;
    dessert_tests::g_lookStarts = dessert_tests::g_looks = 0;
    EventManager::AddListener<PartDragStartedEvent>(
        rt::NewDelegate<EventManager::EventHandler<PartDragStartedEvent>, &dessert_tests::LookStarted>());
    EventManager::AddListener<PartDraggedEvent>(
        rt::NewDelegate<EventManager::EventHandler<PartDraggedEvent>, &dessert_tests::LookedAt>());
    Frames(1);
    EXPECT_EQ(dessert_tests::g_looks, 0) << "neither watching nor dragging: no look";
    m_manager->StartWatching();
    EXPECT_EQ(dessert_tests::g_lookStarts, 1);
    Frames(2);
    EXPECT_EQ(dessert_tests::g_looks, 2) << "one look a frame while watching";
    EXPECT_EQ(dessert_tests::g_lookPartType, DessertManager::kLookPartType);
    m_manager->StopWatching();
    // Set by hand in place of a real drag. Watching has just stopped, so the third look can come
    // only from the dragged dessert.
    m_manager->m_dragged = m_slot->get_gameObject();
    Frames(1);
    EXPECT_EQ(dessert_tests::g_looks, 3) << "the dessert being dragged";
    EventManager::ListenerHolder<PartDragStartedEvent>::m_handler = nullptr;
    EventManager::ListenerHolder<PartDraggedEvent>::m_handler = nullptr;
}

// The inventory panel lists each slot once; a press takes the slot under the finger (its drag copy
// shown, the character watching); pausing the application lets go of it without throwing anything;
// the last dessert of a slot eaten takes the slot out of the panel.
TEST_F(DessertFeedingTest, TheInventoryPanelHoldsTheSlotsAndPausingLetsGoOfADrag)
{
    using Id = TorvoEngine::icall::Id;
    // Local placement is kept nowhere here: every slot stands at the origin.
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](Transform*, Vector3*) {});
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>([](Transform*, Vector3*) {});
    try
    {
        auto* panel = gametest::Create<InventoryPanel>();
        panel->Ctor();
        // Manager and panel must know each other: the manager gets the panel here, the panel gets
        // the manager in Init.
        m_manager->m_panel = panel;
        panel->Init(m_manager);
        auto* pie = gametest::Create<DessertSlot>();
        panel->AddItem(m_slot);
        panel->AddItem(pie);
        // Adding the first slot again must change nothing: three calls, two entries.
        panel->AddItem(m_slot);
        EXPECT_EQ(panel->get_Count(), 2) << "a slot is listed once";
        EXPECT_EQ(m_slot->m_panel, panel);

        // Both slots stand at the origin and both lie under this point, so the order of adding
        // decides and the first one is taken.
        panel->Press(Vector3{0.2f, 0.1f, 0.0f});
        EXPECT_TRUE(m_slot->get_InUse()) << "the first slot under the finger";
        EXPECT_FALSE(pie->get_InUse());
        EXPECT_TRUE(m_manager->m_watching);
        // The flag tells pausing from resuming. Only true may let go of the drag.
        m_manager->OnApplicationPause(false);
        EXPECT_TRUE(m_slot->get_InUse()) << "resuming changes nothing";
        m_manager->OnApplicationPause(true);
        EXPECT_FALSE(m_slot->get_InUse());
        EXPECT_FALSE(m_manager->m_watching) << "the character stops watching the dropped drag";
        EXPECT_EQ(panel->m_pressed, nullptr);
        EXPECT_EQ(m_manager->m_dragged, nullptr) << "nothing thrown";

        // Five units from the origin, where all slots stand, so the press finds none.
        panel->Press(Vector3{5.0f, 0.0f, 0.0f});
        EXPECT_EQ(panel->m_pressed, nullptr) << "no slot there";

        // Exactly one dessert, so the next feeding empties the slot.
        GameProgress::AddDesserts(rt::StringNew("cake"), 1);
        // Taken before the feeding, which destroys the slot. Afterwards the reference serves only
        // for the engine's own "still exists" test, and m_slot must not be used again.
        GameObject* slotObject = m_slot->get_gameObject();
        m_manager->Feed(m_slot);
        EXPECT_EQ(panel->get_Count(), 1) << "the empty slot leaves the panel";
        EXPECT_FALSE(TorvoEngine::Object::op_Implicit(slotObject)) << "and is destroyed";
        panel->RemoveItem(pie);
        EXPECT_EQ(panel->get_Count(), 0);
    }
    catch (const rt::ManagedException& e)
    {
        FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
    }
}

// The mouth eats a thrown dessert that enters it (found on the collider's object or its body's) while
// the character is free; anything else entering it is left alone.
TEST_F(DessertFeedingTest, TheMouthEatsAThrownDessertThatEntersIt)
try
{
    GameProgress::AddDesserts(rt::StringNew("cake"), 3);
    using Id = TorvoEngine::icall::Id;
    // No collider has a body at first, so the dessert can be found only on the collider's own
    // object.
    gametest::ReplaceBody<Id::Collider_get_attachedRigidbody>([](Collider*) -> Rigidbody*
                                                              { return nullptr; });
    dessert_tests::g_disabled = nullptr;
    gametest::ReplaceBody<Id::Collider_set_enabled>(
        [](Collider* c, int32_t on)
        {
            // Only switching off is noted, so a collider being enabled cannot overwrite the
            // result.
            if (!on)
                dessert_tests::g_disabled = c;
        });
    auto* mouth = gametest::Create<MouthTrigger>();
    auto* thrown = gametest::Create<ThrownDessert>();
    thrown->m_slot = m_slot;
    thrown->m_manager = m_manager;
    auto* collider = static_cast<Collider*>(gametest::AddSibling(thrown, rt::ClassOf<BoxCollider>()));
    // A slot with a collider but no thrown dessert: it stands for anything else that may enter the
    // mouth.
    auto* other = gametest::Create<DessertSlot>();
    auto* otherCollider = static_cast<Collider*>(gametest::AddSibling(other, rt::ClassOf<BoxCollider>()));
    mouth->OnTriggerEnter(nullptr);
    mouth->OnTriggerEnter(otherCollider);
    EXPECT_EQ(GameProgress::GetDessertsFed(), 0);
    mouth->OnTriggerEnter(collider);
    EXPECT_EQ(GameProgress::GetDessertsFed(), 1);
    // The mouth keeps its own count, which rises only when the dessert was really eaten; a refused
    // one leaves it unchanged.
    EXPECT_EQ(mouth->m_eaten, 1);
    EXPECT_EQ(dessert_tests::g_disabled, collider) << "an eaten dessert touches nothing more";
    // The second's collider sits on a child object; its body is on the thrown dessert's object.
    auto* second = gametest::Create<ThrownDessert>();
    second->m_slot = m_slot;
    second->m_manager = m_manager;
    dessert_tests::g_body = static_cast<Rigidbody*>(gametest::AddSibling(second, rt::ClassOf<Rigidbody>()));
    auto* piece = gametest::Create<DessertSlot>();
    auto* pieceCollider = static_cast<Collider*>(gametest::AddSibling(piece, rt::ClassOf<BoxCollider>()));
    // Replaces the body set above. Colliders on an object with a slot now report the second
    // dessert's body, others none, so the piece leads to the dessert only through that body.
    gametest::ReplaceBody<Id::Collider_get_attachedRigidbody>(
        [](Collider* c) -> Rigidbody* {
            return c->get_gameObject()->GetComponent<DessertSlot>() != nullptr ? dessert_tests::g_body
                                                                               : nullptr;
        });
    mouth->OnTriggerEnter(pieceCollider);
    EXPECT_EQ(GameProgress::GetDessertsFed(), 1) << "busy: not eaten";
    EXPECT_EQ(mouth->m_eaten, 1);
    // 0.6 s, after which the character is free. The same collider then enters again, so the
    // earlier refusal must not have used the dessert up.
    Frames(30);
    mouth->OnTriggerEnter(pieceCollider);
    EXPECT_EQ(GameProgress::GetDessertsFed(), 2)
        << "free again: the dessert whose body the collider moves with";
    EXPECT_EQ(mouth->m_eaten, 2);
}
catch (const rt::ManagedException& e)
{
    // The handler belongs to the whole function body, so a script exception from any line of the
    // test is reported by class and message.
    FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
}
