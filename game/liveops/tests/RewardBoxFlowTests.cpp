// The box-opening flow: ShowRewardBox queues the boxes and opens the first in front of the target; each
// Next opens the next waiting box and the last closes the screen (once, with its callback); a box whose
// type has no tables is marked opened and closes too, without counting as opened; Escape acts only once
// the end controls show; the reveal's taps walk the steps and the final tap picks the open animation by
// the number of counted items. Also the skeleton component over its skeleton text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/GameTime.h"
#include "game/liveops/DailyChallengeBox.h"
#include "game/liveops/RewardBoxOpener.h"
#include "game/liveops/RewardBoxReveal.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/vehicle/InputListenerHub.h"

using namespace TorvoEngine;

namespace
{
// Type 3 ("Daily") boxes hold one currency roll of 100 (no variation).
constexpr const char* kTables = R"({"tables": [{"partWeight": 0, "consumableWeight": 0, "collectibleWeight": 0,
    "currencyWeight": 1, "secondCurrencyWeight": 0, "specialCollectibleWeight": 0, "variationPercent": 0,
    "boxTypes": 8, "currency": {"100": 1}}]})";

constexpr const char* kSkeleton = "skeleton box\nanimation intro 1\nanimation idle 1\nanimation step 0.5\n"
                                  "event whoosh 0.25\nanimation open_a 1\nanimation open_b 1\n";

struct ClosedCounter : rt::Object
{
    int32_t m_count;
    void Ctor() {}
    void Closed() { ++m_count; }
};

// The burst count a pickup's provider answers.
struct BurstSeven : rt::Object
{
    void Ctor() {}
    int32_t Seven() { return 7; }
};

std::vector<std::string>* g_events = nullptr;
// The components the fixture made: destroying a game object takes its components with it, as in the
// engine.
std::vector<uint32_t> g_made;
template <class T> T* Make()
{
    T* c = gametest::Create<T>();
    g_made.push_back(rt::GCHandleNew(c));
    return c;
}
struct EventLog : rt::Object
{
    void Ctor() {}
    void OnEvent(int32_t track, rt::String* animation, rt::String* name)
    {
        g_events->push_back(std::to_string(track) + " " + rt::StringToUtf8(animation) + " " + rt::StringToUtf8(name));
    }
    void OnComplete(int32_t, rt::String* animation) { g_events->push_back("complete " + rt::StringToUtf8(animation)); }
};

class RewardBoxFlowTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        rt::Image* image = rt::ImageGetOrCreate("Assembly-CSharp.dll");
        rt::ClassBuilder<ClosedCounter>(image, "Tests", "BoxClosedCounter", rt::TypeAttr::Public)
            .TORVO_RT_FIELD(ClosedCounter, m_count, rt::FieldAttr::Public)
            .constructor<&ClosedCounter::Ctor>()
            .TORVO_RT_METHOD(ClosedCounter, Closed);
        rt::ClassBuilder<BurstSeven>(image, "Tests", "BoxBurstSeven", rt::TypeAttr::Public)
            .constructor<&BurstSeven::Ctor>()
            .TORVO_RT_METHOD(BurstSeven, Seven);
        rt::ClassBuilder<EventLog>(image, "Tests", "BoxEventLog", rt::TypeAttr::Public)
            .constructor<&EventLog::Ctor>()
            .TORVO_RT_METHOD(EventLog, OnEvent)
            .TORVO_RT_METHOD(EventLog, OnComplete);
    }
    void SetUp() override
    {
        try
        {
            SetUpBody();
        }
        catch (const rt::ManagedException& e)
        {
            FAIL() << rt::ClassGetName(e.GetClass()) << ": " << e.Message();
        }
    }
    // Runs a test body, naming a managed exception it raises.
    void ShowThree();
    void CollectPickups();
    template <class F> static void Run(F body)
    {
        try
        {
            body();
        }
        catch (const rt::ManagedException& e)
        {
            FAIL() << rt::ClassGetName(e.GetClass()) << ": " << e.Message();
        }
    }
    void SetUpBody()
    {
        m_store.Open();
        // Local placement is kept as the world one here (no pose of its own), scale reads as 1.
        using icall::Id;
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
            [](Transform* t, Vector3* v) { gametest::NativeOf(t->get_gameObject())->position = *v; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
            [](Transform* t, Vector3* out) { *out = gametest::NativeOf(t->get_gameObject())->position; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](Transform*, Vector3*) {});
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>([](Transform*, Vector3* out) { *out = {1, 1, 1}; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localRotation>([](Transform*, Quaternion*) {});
        gametest::ReplaceBody<Id::GameObject_get_layer>([](GameObject*) -> int32_t { return 0; });
        gametest::ReplaceBody<Id::GameObject_set_layer>([](GameObject*, int32_t) {});
        gametest::ReplaceBody<Id::Object_Destroy>(
            [](Object* o, float)
            {
                for (uint32_t handle : g_made)
                    if (auto* c = static_cast<Component*>(rt::GCHandleGetTarget(handle));
                        c != nullptr && c->m_NativePtr != nullptr &&
                        rt::GCHandleGetTarget(gametest::NativeOf(c)->gameObject) == o)
                        gametest::Destroy(c);
                gametest::Destroy(o);
            });
        RewardBox::s_range = [](int32_t min, int32_t) { return min; };
        RewardBox::LoadTables(rt::StringNew(kTables));
        m_opener = Make<RewardBoxOpener>();
        m_opener->Ctor();
        m_reveal = Make<RewardBoxReveal>();
        m_reveal->Ctor();
        m_reveal->Awake();
        m_opener->m_revealPrefab = Make<RewardBoxItem>()->get_gameObject();
        m_reveal->m_slotBackgrounds = rt::NewArray<GameObject*>(1);
        (*m_reveal->m_slotBackgrounds)[0] = Make<RewardBoxItem>()->get_gameObject();
        m_opener->m_revealInstance = m_reveal->get_gameObject();
        m_opener->m_endObjectFirst = Make<RewardBoxItem>()->get_gameObject();
        m_opener->m_currencyIcons = rt::NewArray<GameObject*>(1);
        (*m_opener->m_currencyIcons)[0] = Make<RewardBoxItem>()->get_gameObject();
        RewardBoxOpener::s_instance = m_opener;
        m_counter = rt::NewObject<ClosedCounter>();
        m_target = Make<RewardBoxItem>()->get_transform();
    }
    void TearDown() override
    {
        RewardBoxOpener::s_instance = nullptr;
        RewardBoxOpener::s_isOpen = false;
        InputListenerHub::s_event2 = nullptr;
        InputListenerHub::s_listeners = nullptr;
        for (uint32_t handle : g_made)
            rt::GCHandleFree(handle);
        g_made.clear();
        m_store.Close();
        gametest::PutBackBodies();
    }
    static RewardBoxSource Source() { return RewardBoxSource{rt::StringNew("test"), rt::StringNew("flow"), 2}; }
    static int32_t Opened(int32_t type)
    {
        return GameProgress::GetInt(
            rt::StringNew((rt::StringToUtf8(RewardBoxOpener::TypeName(type)) + RewardBoxOpener::kOpenedSuffix).c_str()),
            0, GameProgress::kLocal, nullptr);
    }

    gametest::LiveOpsProgress m_store;
    RewardBoxOpener* m_opener = nullptr;
    RewardBoxReveal* m_reveal = nullptr;
    ClosedCounter* m_counter = nullptr;
    Transform* m_target = nullptr;
};
} // namespace

TEST_F(RewardBoxFlowTest, ShowRewardBoxQueuesThreeBoxesAndEachNextOpensOneThenCloses)
{
    Run([&] { ShowThree(); });
}

void RewardBoxFlowTest::ShowThree()
{
    const int32_t balance = GameProgress::GetBalance();
    RewardBoxOpener* opener = DailyChallengeBox::ShowRewardBox(
        3, 3, m_target, rt::NewDelegate<GameAction, &ClosedCounter::Closed>(m_counter), Source());
    ASSERT_EQ(opener, m_opener);
    EXPECT_TRUE(m_opener->get_gameObject()->get_activeSelf());
    EXPECT_EQ(m_opener->get_QueueCount(), 3);
    EXPECT_EQ(m_opener->m_openedCount, 1);
    EXPECT_EQ(GameProgress::GetBalance(), balance + 100) << "rolled and granted at once";
    EXPECT_EQ(m_reveal->m_lastItemIndex, 0) << "one counted item";
    m_opener->Next();
    EXPECT_EQ(m_opener->m_openedCount, 2);
    m_opener->Next();
    EXPECT_EQ(m_opener->m_openedCount, 3) << "boxes one and two; the third was opened first";
    EXPECT_EQ(m_counter->m_count, 0);
    m_opener->Next();
    EXPECT_EQ(m_opener->get_QueueCount(), 0);
    EXPECT_EQ(m_counter->m_count, 1) << "the screen closed once";
    EXPECT_FALSE(m_opener->get_gameObject()->get_activeSelf());
    EXPECT_EQ(GameProgress::GetBalance(), balance + 300);
    EXPECT_EQ(Opened(3), 3);
}

// A collected pickup tells its slot once, fades time to a pause and, a third of a second later, opens
// one box of its type in front of the camera with its slot's origin (0 when the slot was revealed by a
// video, else 1) and the burst count its provider gave; closing the screen fades time back.
TEST_F(RewardBoxFlowTest, ACollectedPickupPausesTimeAndOpensItsBoxWithItsSlotsOrigin)
{
    Run([&] { CollectPickups(); });
}

void RewardBoxFlowTest::CollectPickups()
{
    gametest::ReplaceBody<icall::Id::Time_get_fixedDeltaTime>([]() -> float { return 0.02f; });
    GameTime::s_isPaused = false;
    for (const bool byAd : {true, false})
    {
        auto* pickup = Make<DailyChallengeBox>();
        pickup->Ctor();
        pickup->m_boxType = 3;
        pickup->m_opener = m_opener;
        pickup->Init(2, byAd);
        pickup->set_BurstCountProvider(
            rt::NewDelegate<BurstCountProvider, &BurstSeven::Seven>(rt::NewObject<BurstSeven>()));
        m_counter->m_count = 0;
        pickup->add_Collected(rt::NewDelegate<GameAction, &ClosedCounter::Closed>(m_counter));
        pickup->Collect();
        pickup->Collect();
        EXPECT_EQ(m_counter->m_count, 1) << "collected once";
        EXPECT_EQ(m_opener->get_QueueCount(), 0) << "nothing opens before the fade";
        for (int i = 0; i < 120 && !GameTime::get_IsPaused(); ++i)
            gametest::StepCoroutines();
        EXPECT_TRUE(GameTime::get_IsPaused()) << "time faded to a pause";
        ASSERT_EQ(m_opener->get_QueueCount(), 1);
        RewardBox* box = m_opener->m_queue->get_Item(0);
        EXPECT_EQ(box->m_type, 3);
        EXPECT_EQ(box->m_source.m_origin, byAd ? 0 : 1);
        EXPECT_EQ(box->m_burstCount, 7);
        m_opener->Next(); // the only box: the screen closes
        for (int i = 0; i < 120 && GameTime::get_IsPaused(); ++i)
            gametest::StepCoroutines();
        EXPECT_FALSE(GameTime::get_IsPaused()) << "time faded back";
    }
    GameTime::s_isPaused = false;
    gametest::Engine().timeScale = 1.0f;
}

TEST_F(RewardBoxFlowTest, ABoxWithoutTablesIsMarkedOpenedAndClosesWithoutCountingAsOpened)
{
    m_opener->get_gameObject()->SetActive(true);
    m_opener->add_OnClosed(rt::NewDelegate<GameAction, &ClosedCounter::Closed>(m_counter));
    m_opener->Open(5, 1, Source(), false, 0);
    EXPECT_EQ(m_opener->m_openedCount, 1);
    m_opener->Next();
    EXPECT_EQ(m_counter->m_count, 1) << "an empty box can never reopen for ever";
    EXPECT_EQ(Opened(5), 0) << "no slot was filled";
}

TEST_F(RewardBoxFlowTest, EscapeActsOnlyOnceTheEndControlsShow)
{
    Run(
        [&]
        {
            m_opener->get_gameObject()->SetActive(true);
            m_opener->add_OnClosed(rt::NewDelegate<GameAction, &ClosedCounter::Closed>(m_counter));
            m_opener->OnEnable();
            EXPECT_TRUE(RewardBoxOpener::get_IsOpen());
            m_opener->Open(3, 1, Source(), false, 0);
            InputListenerHub::RaiseEvent2(27);
            EXPECT_EQ(m_counter->m_count, 0);
            gametest::StepCoroutines(); // the intro: no skeleton, straight to idle
            gametest::StepCoroutines();
            EXPECT_TRUE(m_reveal->get_IsReady());
            m_reveal->Tap(true);
            EXPECT_TRUE(m_reveal->get_IsReady()) << "a press does nothing";
            m_reveal->Tap(false); // no steps: the final tap; no open animations: the reveal finishes at once
            gametest::StepCoroutines();
            EXPECT_TRUE(m_opener->get_IsClosable());
            InputListenerHub::RaiseEvent2(27);
            EXPECT_EQ(m_counter->m_count, 1);
            m_opener->OnDisable();
            EXPECT_FALSE(RewardBoxOpener::get_IsOpen());
        });
}

TEST_F(RewardBoxFlowTest, TapsWalkTheStepsAndTheFinalTapPicksTheOpenAnimationByTheItemCount)
{
    auto* skeleton = rt::Cast<SkeletonAnimation>(gametest::AddSibling(m_reveal, rt::ClassOf<SkeletonAnimation>()));
    skeleton->Ctor();
    skeleton->InitializeWithText(rt::StringNew(kSkeleton));
    ASSERT_TRUE(skeleton->get_valid());
    m_reveal->m_skeleton = skeleton;
    m_reveal->m_introAnimation = rt::StringNew("intro");
    m_reveal->m_idleAnimation = rt::StringNew("idle");
    m_reveal->m_stepAnimations = rt::NewArray<rt::String*>(2);
    (*m_reveal->m_stepAnimations)[0] = rt::StringNew("step");
    (*m_reveal->m_stepAnimations)[1] = rt::StringNew("step");
    m_reveal->m_openAnimations = rt::NewArray<rt::String*>(2);
    (*m_reveal->m_openAnimations)[0] = rt::StringNew("open_a");
    (*m_reveal->m_openAnimations)[1] = rt::StringNew("open_b");
    m_reveal->m_lastItemIndex = 1; // two counted items
    m_reveal->PlayIntro();
    m_reveal->Tap(false);
    EXPECT_FALSE(m_reveal->get_IsReady()) << "no tap before the intro completed";
    EXPECT_EQ(m_reveal->get_Step(), 0);
    skeleton->UpdateState(1.0f);
    ASSERT_TRUE(m_reveal->get_IsReady());
    EXPECT_EQ(rt::StringToUtf8(skeleton->GetCurrentAnimation(0)), "idle");
    m_reveal->Tap(false);
    m_reveal->Tap(false);
    EXPECT_EQ(m_reveal->get_Step(), 2);
    m_reveal->Tap(false);
    EXPECT_EQ(m_reveal->m_openedWith, 1) << "two counted items: open animation 1";
    EXPECT_EQ(rt::StringToUtf8(skeleton->GetCurrentAnimation(0)), "open_b");
    EXPECT_FALSE(m_reveal->get_IsReady());
    skeleton->UpdateState(1.0f); // the open animation ends as idle takes over
    EXPECT_EQ(rt::StringToUtf8(skeleton->GetCurrentAnimation(0)), "idle");
}

TEST_F(RewardBoxFlowTest, TheSkeletonComponentDispatchesEventsAndFreesItsState)
{
    std::vector<std::string> events;
    g_events = &events;
    const int32_t before = SkeletonAnimation::LiveStateCount();
    auto* skeleton = gametest::Create<SkeletonAnimation>();
    skeleton->Ctor();
    skeleton->InitializeWithText(rt::StringNew(kSkeleton));
    EXPECT_EQ(SkeletonAnimation::LiveStateCount(), before + 1);
    auto* log = rt::NewObject<EventLog>();
    skeleton->add_Event(rt::NewDelegate<SkeletonEventHandler, &EventLog::OnEvent>(log));
    skeleton->add_Complete(rt::NewDelegate<SkeletonTrackHandler, &EventLog::OnComplete>(log));
    EXPECT_FALSE(skeleton->SetAnimation(0, rt::StringNew("missing"), false));
    EXPECT_TRUE(skeleton->SetAnimation(0, rt::StringNew("step"), false));
    skeleton->UpdateState(0.6f);
    skeleton->FireEvent(0, rt::StringNew("hook"));
    EXPECT_EQ(events, (std::vector<std::string>{"0 step whoosh", "complete step", "0 step hook"}));
    skeleton->InitializeWithText(rt::StringNew("not skeleton data"));
    EXPECT_FALSE(skeleton->get_valid()) << "bad data leaves no state";
    EXPECT_EQ(SkeletonAnimation::LiveStateCount(), before);
    skeleton->InitializeWithText(rt::StringNew(kSkeleton));
    skeleton->OnDestroy();
    EXPECT_EQ(SkeletonAnimation::LiveStateCount(), before);
    g_events = nullptr;
}

// A reward item's reveal styles: 2 and 3 play their animation and keep a waiting item busy until that
// animation has run through (nothing follows it on the track) or is replaced; 0 and 1 never make it
// busy, nor does any style an item that is not waited for.
TEST_F(RewardBoxFlowTest, AStyledItemIsBusyUntilItsStyleAnimationHasRunThrough)
{
    constexpr const char* kItemSkeleton = "skeleton item\nanimation style_a 1\nanimation style_b 0.5\n"
                                          "animation collect 1\n";
    const struct
    {
        int32_t style;
        bool waited;
        bool busy;
    } cases[] = {{0, true, false}, {1, true, false}, {2, true, true}, {3, true, true}, {2, false, false}};
    for (const auto& c : cases)
        Run(
            [&]
            {
                auto* item = Make<RewardBoxItem>();
                auto* skeleton = static_cast<SkeletonAnimation*>(
                    gametest::AddSibling(item, rt::ClassOf<SkeletonAnimation>()));
                g_made.push_back(rt::GCHandleNew(skeleton));
                skeleton->Ctor();
                skeleton->InitializeWithText(rt::StringNew(kItemSkeleton));
                item->Awake();
                ASSERT_EQ(item->m_skeleton, skeleton);
                item->m_revealStyle = c.style;
                item->m_waitForIdle = c.waited;
                item->OnSignal();
                EXPECT_EQ(item->m_busy, c.busy) << "style " << c.style << (c.waited ? " waited" : "");
                skeleton->UpdateState(1.1f);
                EXPECT_FALSE(item->m_busy) << "style " << c.style << ": its animation has run through";
                // A second style animation is waited for again, and a replacing one ends it too.
                item->OnSignal();
                skeleton->SetAnimation(0, rt::StringNew("collect"), false);
                EXPECT_FALSE(item->m_busy) << "style " << c.style << ": replaced";
                skeleton->OnDestroy();
            });
}

// The one-off effect goes when its second animation ends: the spawned copy itself, even when its
// skeleton sits on the copy's root (whose parent is the item's slot, which stays).
TEST_F(RewardBoxFlowTest, TheItemsEffectRemovesItsOwnCopyAndLeavesTheSlot)
{
    Run(
        [&]
        {
            auto* slot = Make<RewardBoxItem>();
            auto* item = Make<RewardBoxItem>();
            gametest::Place(item, "Item", slot);
            auto* effect = Make<SkeletonAnimation>();
            effect->Ctor();
            gametest::Place(effect, "Effect", slot);
            item->m_effectSkeleton = effect;
            item->m_effectInstance = effect->get_gameObject();
            effect->add_End(rt::NewDelegate<SkeletonTrackHandler, &RewardBoxItem::OnEffectEnd>(item));
            item->OnEffectEnd(0, rt::StringNew(RewardBoxItem::kEffectAnimations[0]));
            EXPECT_TRUE(Object::op_Implicit(effect->get_gameObject())) << "the first animation keeps it";
            GameObject* copy = effect->get_gameObject();
            item->OnEffectEnd(0, rt::StringNew(RewardBoxItem::kEffectAnimations[1]));
            EXPECT_FALSE(Object::op_Implicit(copy));
            EXPECT_TRUE(Object::op_Implicit(slot->get_gameObject()));
            EXPECT_TRUE(Object::op_Implicit(item->get_gameObject()));
            EXPECT_EQ(item->m_effectSkeleton, nullptr);
        });
}
