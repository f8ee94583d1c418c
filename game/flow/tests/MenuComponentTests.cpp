// The menus' components: the return-visit analytics report, the drag-scroll list, the shop's
// product button, the quit, login and account dialogs, the stored counter's hint, the press button
// and its lock, the swipe carousel, the fading pop-up text and the paged selection view.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/CounterHintController.h"
#include "game/flow/DragScrollList.h"
#include "game/flow/FadingPopText.h"
#include "game/flow/FlowConstants.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/flow/MenuDialogs.h"
#include "game/flow/PagedSelectionView.h"
#include "game/flow/PressButton.h"
#include "game/flow/ProductButton.h"
#include "game/flow/ScreenConstants.h"
#include "game/flow/SwipeCarousel.h"
#include "game/level/shop/ShopManager.h"
#include "game/render/level/LevelDataHelper.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/InputLockRegistry.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/Payment.h"
#include "game/services/PurchaseManager.h"
#include "game/services/SocialNetworkManager.h"
#include "game/services/StoredCounter.h"
#include "game/services/tests/ScriptedPayment.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/ui/GameData.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/ScreenServices.h"
#include "game/ui/UserSettings.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
namespace fs = std::filesystem;
namespace TE = TorvoEngine;
using TE::icall::Id;

// What the engine bodies the menus need beyond the test engine's record (replaced for one test with
// gametest::ReplaceBody and put back after).
std::vector<std::string> g_sentMessages; // "object name: message"
// Texts are kept by game object, renderers by the renderer's game object and behaviours by the
// component itself, so a look-up must use the same kind of key; a wrong one reads as empty or
// false through operator[].
std::map<gametest::NativeObject*, std::string> g_texts;
std::map<gametest::NativeObject*, bool> g_rendererOn;
std::map<gametest::NativeObject*, bool> g_behaviourOn;
// Two records of the same write. This one holds x alone and is filled just by the engine call, so
// it tells what the code under test set; the next one holds the whole vector, and tests also seed
// it by hand to give an object a starting scale.
std::map<gametest::NativeObject*, float> g_scales;
std::map<gametest::NativeObject*, TE::Vector3> g_localScales;
// Base for the other fixtures' bodies: it empties the slots and the records first and then puts in
// its own replacements. A fixture that needs more bodies calls ReplaceBody after this has run, as
// the carousel and the press animation do.
void InstallMenuBodies()
{
    gametest::RegisterTestBodies();
    for (auto& slot : TE::icall::g_slots)
        slot.store(nullptr);
    // The records are keyed by native pointers, and a new object may take the address of an
    // earlier one, so old entries must not survive into another test.
    g_sentMessages.clear();
    g_texts.clear();
    g_rendererOn.clear();
    g_behaviourOn.clear();
    g_scales.clear();
    g_localScales.clear();
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>(
        [](TE::Transform* t, TE::Vector3* v)
        {
            g_scales[gametest::NativeOf(t->get_gameObject())] = v->x;
            g_localScales[gametest::NativeOf(t->get_gameObject())] = *v;
        });
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
        [](TE::Transform* t, TE::Vector3* v)
        {
            // An object nobody scaled reads as (1, 1, 1), not as zero, so code that multiplies by
            // its starting scale works on objects a test did not seed.
            auto found = g_localScales.find(gametest::NativeOf(t->get_gameObject()));
            *v = found != g_localScales.end() ? found->second : TE::Vector3{1, 1, 1};
        });
    gametest::ReplaceBody<Id::Object_Internal_CloneSingle>(
        [](TE::Object* original) -> TE::Object* {
            return TE::Object::Instantiate(original, TE::Vector3{}, TE::Quaternion{0, 0, 0, 1});
        });
    gametest::ReplaceBody<Id::Behaviour_set_enabled>([](TE::Behaviour* b, bool on)
                                                     { g_behaviourOn[gametest::NativeOf(b)] = on; });
    gametest::RecordTexts(g_texts, gametest::TextKey::GameObject);
    gametest::ReplaceBody<Id::Renderer_set_enabled>(
        [](TE::Renderer* r, bool on) { g_rendererOn[gametest::NativeOf(r->get_gameObject())] = on; });
    // This body sets the object's own flag and calls no OnEnable or OnDisable; the tests that need
    // those methods call them by hand.
    gametest::ReplaceBody<Id::GameObject_SetActive>([](TE::GameObject* g, bool on)
                                                    { gametest::NativeOf(g)->active = on; });
    // Local position shares the one position field of the native object, with no parent taken into
    // account. A test can therefore place an object through NativeOf(...)->position and read a
    // layout back from there.
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
        [](TE::Transform* t, TE::Vector3* v) { *v = gametest::NativeOf(t->get_gameObject())->position; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
        [](TE::Transform* t, TE::Vector3* v) { gametest::NativeOf(t->get_gameObject())->position = *v; });
    // The message is written down as text and not delivered to a component; its argument and
    // options are dropped.
    gametest::ReplaceBody<Id::GameObject_SendMessage>(
        [](TE::GameObject* g, rt::String* message, rt::Object*, TE::SendMessageOptions)
        { g_sentMessages.push_back(gametest::NativeOf(g)->name + ": " + rt::StringToUtf8(message)); });
}

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

// A recorded event as "name{key=value,...}" with the keys sorted.
std::vector<std::string> Recorded(rt::List<AnalyticsRecord*>* records)
{
    std::vector<std::string> out;
    // A null list counts as no events. Fixtures and tests set the analytics lists to null to start
    // afresh, so comparing with an empty vector works whether or not a list was made since.
    for (int32_t i = 0; records != nullptr && i < records->get_Count(); ++i)
    {
        AnalyticsRecord* r = records->get_Item(i);
        std::string text = rt::StringToUtf8(r->m_name);
        if (r->m_parameters != nullptr)
        {
            std::map<std::string, std::string> sorted;
            // Passing the entries through std::map fixes their order, so an expected string does
            // not hang on the dictionary's own order. An event without a dictionary is its bare
            // name, one with an empty dictionary gets "{}".
            for (auto entry : *r->m_parameters)
                sorted[rt::StringToUtf8(entry.Key)] = rt::StringToUtf8(entry.Value);
            text += "{";
            for (const auto& [k, v] : sorted)
                text += (text.back() == '{' ? "" : ",") + k + "=" + v;
            text += "}";
        }
        out.push_back(text);
    }
    return out;
}

class MenuComponentTest : public ::testing::Test
{
protected:
    // Puts the shared statics into a known state before a component exists: a store file in a
    // folder of this test, a build with analytics on, empty event lists and no analytics service.
    // Derived fixtures call this first and add their own objects after it.
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        // text3 is the value that comes back as build=b42 in the expected events.
        gametest::InstallBuildConfig(R"({"appVersion":"1.4.0","analyticsEnabled":true,"text3":"b42"})");
        GameProgress::s_store =
            rt::NewObject<SecureKeyValueStore>(S((m_dir / "p.dat").c_str()), false, S("k"));
        AnalyticsEvents::s_events = nullptr;
        AnalyticsEvents::s_nativeEvents = nullptr;
        OnlineServicesManager::SetAnalytics(nullptr);
        OnlineServicesManager::s_session = nullptr;
        GameBehaviour::s_mainCamera = nullptr;
        InstallMenuBodies();
    }
    void TearDown() override
    {
        // Nothing of these tests outlives them: cached objects, services and events.
        GameBehaviour::s_mainCamera = nullptr;
        Singleton<PurchaseManager>::s_instance = nullptr;
        Singleton<InputLockRegistry>::s_instance = nullptr;
        Singleton<BuildConfig>::s_instance = nullptr;
        GameStateAccess::s_instance = nullptr;
        InputLockRegistry::s_lockCount = 0;
        OnlineServicesManager::SetAnalytics(nullptr);
        OnlineServicesManager::s_session = nullptr;
        Singleton<ShopManager>::s_instance = nullptr;
        ShopManager::s_productsReceived = nullptr;
        ShopManager::s_purchaseSucceeded = nullptr;
        ShopManager::s_purchaseFailed = nullptr;
        SocialNetworkManager::s_initialized = SocialNetworkManager::s_loggedIn = false;
        SocialNetworkManager::s_loginResult = nullptr;
        SocialNetworkManager::s_loginClosed = nullptr;
        SocialNetworkManager::s_lastPermissions = nullptr;
        AnalyticsEvents::s_events = AnalyticsEvents::s_nativeEvents = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
        // With an error code remove_all reports a failure there instead of throwing, so a folder
        // that cannot be deleted does not fail the test.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    // A list with its content at local y = `contentY` and one extra item, seen through an orthographic
    // main camera of size 5 over the 960 x 640 screen (64 pixels a unit), started.
    DragScrollList* MakeList(float contentY)
    {
        // The 64 pixels a unit are 640 / (2 x 5), as an orthographic size is half the visible
        // height. The drag tests convert with it, so a pointer step of 32 pixels is 0.5 units of
        // content.
        auto* camera = gametest::Create<TE::Camera>();
        GameBehaviour::s_mainCamera = camera; // the main camera the game behaviours found
        auto* list = gametest::Create<DragScrollList>();
        // Content and extra item are DragScrollList components merely to get a game object;
        // neither is started. The list moves both by the same amount, the extra one from a
        // position of 0.
        auto* content = gametest::Create<DragScrollList>();
        auto* extra = gametest::Create<DragScrollList>();
        list->m_content = content->get_gameObject();
        list->m_extraItems = rt::NewArray<TE::GameObject*>(1);
        (*list->m_extraItems)[0] = extra->get_gameObject();
        gametest::NativeOf(list->m_content)->position = TE::Vector3{0, contentY, 0};
        list->m_contentHeight = 30.0f; // the content may rise from 10 to 20
        list->Start();
        return list;
    }
    static float ContentY(DragScrollList* list) { return gametest::NativeOf(list->m_content)->position.y; }
    static float ExtraY(DragScrollList* list)
    {
        return gametest::NativeOf((*list->m_extraItems)[0])->position.y;
    }
    ScrollListButton* MakeButton(DragScrollList* list)
    {
        auto* button = gametest::Create<ScrollListButton>();
        gametest::Place(button, "Item", nullptr);
        button->SetScrollList(list);
        return button;
    }
    static TE::Vector3 At(float y) { return TE::Vector3{480.0f, y, 0.0f}; }
    static int32_t StoredDay() { return UserSettings::GetInt(S(game::kReturnVisitDayKey), -1); }
    fs::path m_dir;
};

TEST_F(MenuComponentTest, DayNumbersCountWholeDaysFromTheEpoch)
{
    // Day 0 is 7 May 2012 and the time of day is dropped: 8 May at 23:59 is still 1. Twelve hours
    // before day 0 give -0.5, which is cut toward zero to 0, where rounding down would give -1.
    EXPECT_EQ(AnalyticsEvents::DayNumber(rt::DateTime::Create(2012, 5, 7)), 0);
    EXPECT_EQ(AnalyticsEvents::DayNumber(rt::DateTime::Create(2012, 5, 8, 23, 59)), 1);
    EXPECT_EQ(AnalyticsEvents::DayNumber(rt::DateTime::Create(2012, 5, 6, 12)), 0)
        << "half a day before: cut";
    // 365 and not 366, since the leap day of 2012 lies before day 0.
    EXPECT_EQ(AnalyticsEvents::DayNumber(rt::DateTime::Create(2013, 5, 7)), 365);
}

TEST_F(MenuComponentTest, TheReturnVisitReportsOncePerPeriod)
{
    const std::string e1 = game::kReturnVisitEvent, e2 = game::kReturnVisitBuildEvent,
                      e3 = game::kFirstVisitEvent;
    // A period is 24 days here: stored 77 is 23 days back and silent, 76 is 24 days back and
    // reports periods=1, 40 is 60 days back and gives 60 / 24 cut to 2. Without a stored day a
    // third, first-visit event is added and periods is 0. A report stores today; a silent run
    // leaves the stored day as it was. In the editor the day is stored but no event is recorded.
    const struct
    {
        int32_t stored; // -1: no report yet
        // The stored day can also lie after today: 101 against 100 is handled like a first visit,
        // 105 is left alone with no event.
        int32_t today;
        bool editor;
        int32_t storedAfter;
        std::vector<std::string> events;
    } cases[] = {
        {-1,
         100,
         false,
         100,
         {e1 + "{build=b42,counter=7,periods=0}", e2 + "{build=b42}", e3 + "{build=b42}"}},
        {90, 100, false, 90, {}},
        {77, 100, false, 77, {}},
        {76, 100, false, 100, {e1 + "{build=b42,counter=7,periods=1}", e2 + "{build=b42}"}},
        {70, 100, false, 100, {e1 + "{build=b42,counter=7,periods=1}", e2 + "{build=b42}"}},
        {101,
         100,
         false,
         100,
         {e1 + "{build=b42,counter=7,periods=0}", e2 + "{build=b42}", e3 + "{build=b42}"}},
        {105, 100, false, 105, {}},
        {40, 100, false, 100, {e1 + "{build=b42,counter=7,periods=2}", e2 + "{build=b42}"}},
        {-1, 100, true, 100, {}},
        {70, 100, true, 100, {}},
    };
    int32_t index = 0;
    for (const auto& c : cases)
    {
        // A settings store of its own for each case.
        const std::string settings = (m_dir / ("settings" + std::to_string(index++) + ".xml")).string();
        // A new settings file each time, because the day one case stores would otherwise decide
        // the next one; the event list is emptied for the same reason.
        UserSettings::s_store = rt::NewObject<SecureKeyValueStore>(S(settings.c_str()), false, S("settings"));
        AnalyticsEvents::s_events = nullptr;
        gametest::Engine().isEditor = c.editor;
        // Source of counter=7 in the expected events.
        GameProgress::SetCounter(0, 7);
        if (c.stored != -1)
            UserSettings::SetInt(S(game::kReturnVisitDayKey), c.stored);
        auto* analytics = gametest::Create<AnalyticsEvents>();
        analytics->ReportReturnVisitOn(c.today);
        // m_lastReportDay keeps the day found in the settings, not the day just written; in a
        // first run that is -1.
        EXPECT_EQ(analytics->m_lastReportDay, c.stored);
        EXPECT_EQ(StoredDay(), c.storedAfter) << c.stored << " " << c.today;
        EXPECT_EQ(Recorded(AnalyticsEvents::s_events), c.events) << c.stored << " " << c.today;
    }
    gametest::Engine().isEditor = false;
}

// Days 100, 124 and 148 are 24 apart, so both calls report one period with two events each, which
// makes the 4 below. The milestone goes to the native list and comes once: it is marked as seen in
// the progress store under its own event name, and the second call does not send it again.
TEST_F(MenuComponentTest, AMilestoneIsReportedOnceAndOnlyWithAnalyticsOn)
{
    auto* analytics = gametest::Create<AnalyticsEvents>();
    const std::string milestone = std::string(game::kMilestonePrefix) + "1" + game::kMilestoneSuffix;
    UserSettings::SetInt(S(game::kReturnVisitDayKey), 100);
    analytics->ReportReturnVisitOn(124);
    analytics->ReportReturnVisitOn(148);
    EXPECT_EQ(Recorded(AnalyticsEvents::s_nativeEvents), std::vector<std::string>{milestone});
    EXPECT_TRUE(GameProgress::IsSeen(S(milestone.c_str())));
    EXPECT_EQ(Recorded(AnalyticsEvents::s_events).size(), 4u);

    // A build without analytics still keeps the day but records no event.
    AnalyticsEvents::s_events = nullptr;
    // From 148 to 200 is 52 days, so a report is due; the stored day moves on without an event
    // being recorded.
    gametest::InstallBuildConfig(R"({"appVersion":"1.4.0","analyticsEnabled":false})");
    analytics->ReportReturnVisitOn(200);
    EXPECT_EQ(StoredDay(), 200);
    EXPECT_TRUE(Recorded(AnalyticsEvents::s_events).empty());
}

TEST_F(MenuComponentTest, TheReportWaitsForTheAnalyticsServiceAndFollowsTheReturnFromTheBackground)
{
    auto* analytics = gametest::Create<AnalyticsEvents>();
    // Start launches the waiting coroutine and StepCoroutines advances it by hand. With no
    // analytics service set, a step must leave both the event list and the stored day untouched.
    analytics->Start();
    gametest::StepCoroutines();
    EXPECT_TRUE(Recorded(AnalyticsEvents::s_nativeEvents).empty());
    EXPECT_EQ(StoredDay(), -1);
    // The SDK's analytics service now exists (the report asks only whether it does).
    static int service = 0;
    // The address of a static int serves as a non-null pointer and must not be dereferenced.
    // TearDown sets the service back to null, so no later test sees it.
    OnlineServicesManager::SetAnalytics(reinterpret_cast<hxn::Analytics*>(&service));
    gametest::StepCoroutines();
    gametest::StepCoroutines();
    EXPECT_EQ(Recorded(AnalyticsEvents::s_nativeEvents),
              std::vector<std::string>{game::kAnalyticsStartedEvent});
    const int32_t today = AnalyticsEvents::DayNumber(rt::DateTime::get_Now());
    EXPECT_EQ(StoredDay(), today);
    // A first visit gives three events; the report 30 days later adds the usual two, which makes
    // the 5 at the end.
    EXPECT_EQ(Recorded(AnalyticsEvents::s_events).size(), 3u);

    // Back from the background: a report after a period; pausing reports nothing.
    UserSettings::SetInt(S(game::kReturnVisitDayKey), today - 30);
    // The report runs on the return (false) and not on the pause: the day stays 30 days back after
    // this call and becomes today after the next.
    analytics->OnApplicationPause(true);
    EXPECT_EQ(StoredDay(), today - 30);
    analytics->OnApplicationPause(false);
    EXPECT_EQ(StoredDay(), today);
    EXPECT_EQ(Recorded(AnalyticsEvents::s_events).size(), 5u);
}
TEST_F(MenuComponentTest, ATapOnAnItemClicksItAndADragDoesNot)
{
    // Event 0 presses, 5 drags, 1 releases. A click needs the pointer to stay close to the press
    // point: 0.15 pixels still clicks, 0.3 does not. Having been too far once is enough, so 320.3
    // and back to 320.0 sends nothing. Movement is pixels over 64: 352 is 32 pixels and 0.5 units,
    // 384 is 1 unit, and the small steps of a click leave the content where it was.
    const struct
    {
        std::vector<float> held; // phase-5 positions between press and release
        float release;
        bool clicked;
        float movedBy; // content movement in units
    } cases[] = {
        {{}, 320.0f, true, 0.0f},
        {{320.1f}, 320.15f, true, 0.0f},
        {{320.3f, 320.0f}, 320.0f, false, 0.0f},
        {{352.0f}, 352.0f, false, 0.5f},
        {{352.0f, 384.0f}, 384.0f, false, 1.0f},
        {{}, 320.3f, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        // Messages are cleared and a new list is built for each case. ResetEngine ends the case,
        // so the cached camera is dropped there too and MakeList sets another.
        g_sentMessages.clear();
        DragScrollList* list = MakeList(12.0f);
        ScrollListButton* button = MakeButton(list);
        button->OnInputEvent(0, At(320.0f));
        EXPECT_TRUE(list->m_dragging);
        for (float y : c.held)
            button->OnInputEvent(5, At(y));
        button->OnInputEvent(1, At(c.release));
        EXPECT_FALSE(list->m_dragging);
        EXPECT_EQ(g_sentMessages,
                  c.clicked ? std::vector<std::string>{std::string("Item: ") + game::kScrollItemClickMessage}
                            : std::vector<std::string>{})
            << c.release;
        EXPECT_FLOAT_EQ(ContentY(list), 12.0f + c.movedBy) << c.release;
        EXPECT_FLOAT_EQ(ExtraY(list), c.movedBy) << "the extra items move with the content";
        gametest::ResetEngine();
        GameBehaviour::s_mainCamera = nullptr;
    }
}

TEST_F(MenuComponentTest, TheListSpringsBackAtItsEndsAndGlidesInside)
{
    gametest::Engine().deltaTime = 0.02f;
    // With dt = 0.02 the spring moves the content by its distance past the end x 10 x dt: at 8, 2
    // x 10 x 0.02 = 0.4 gives 8.4. Inside 10 to 20 it moves by velocity x dt and the speed falls
    // by 10 x 0.02 = 0.2, so 1 becomes 0.8, while -0.1 would pass zero and is set to 0.
    const struct
    {
        float y;
        float velocity;
        float after;
        float velocityAfter;
    } cases[] = {
        {8.0f, 0.0f, 8.4f, 0.0f},      // 2 below the top: pulled up by 2 * 10 * dt
        {9.6f, 3.0f, 9.68f, 3.0f},     // the spring leaves the velocity alone
        {22.0f, 0.0f, 21.6f, 0.0f},    // 2 past the lower end: pulled down
        {15.0f, 1.0f, 15.02f, 0.8f},   // inside: glides, the velocity decays by 10 * dt
        {15.0f, -0.1f, 14.998f, 0.0f}, // the decay stops at 0
        {15.0f, 0.0f, 15.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        DragScrollList* list = MakeList(c.y);
        list->m_velocity = c.velocity;
        list->Update();
        EXPECT_NEAR(ContentY(list), c.after, 1e-5) << c.y << " " << c.velocity;
        EXPECT_NEAR(list->m_velocity, c.velocityAfter, 1e-6) << c.y << " " << c.velocity;
        gametest::ResetEngine();
        GameBehaviour::s_mainCamera = nullptr;
    }
}

TEST_F(MenuComponentTest, AReleaseOffTheItemsEndsTheDragAtTheNextMouseRelease)
{
    DragScrollList* list = MakeList(8.0f);
    // The press reaches the list itself rather than an item's button. 64 pixels down is one unit,
    // from 8 to 7, which lies below the range; the spring must wait until the drag has ended.
    list->OnInputEvent(0, At(320.0f));
    list->OnInputEvent(5, At(256.0f)); // one unit down
    EXPECT_FLOAT_EQ(ContentY(list), 7.0f);
    list->Update();
    EXPECT_TRUE(list->m_dragging);
    EXPECT_FLOAT_EQ(ContentY(list), 7.0f) << "no spring while dragging";
    gametest::Engine().mouseUp = true;
    // The release is seen in Update, and the same call already springs back: 3 units short of 10,
    // x 10 x 0.02, adds 0.6. The frame time of 0.02 comes from the test engine, as this test sets
    // none.
    list->Update();
    EXPECT_FALSE(list->m_dragging);
    EXPECT_NEAR(ContentY(list), 7.0f + 3.0f * 10.0f * 0.02f, 1e-5);
    gametest::Engine().mouseUp = false;

    // A second press while dragging keeps the first press point.
    list->BeginDrag(At(320.0f));
    list->BeginDrag(At(0.0f));
    // From 320 to 384 is 64 pixels, so a velocity of 1. Had the second press at 0 replaced the
    // first, it would be 384 / 64 = 6.
    list->Drag(At(384.0f));
    EXPECT_NEAR(list->m_velocity, 1.0f, 1e-5);

    // A window whose bottom lies above its top is closed at the top.
    auto* closed = gametest::Create<DragScrollList>();
    closed->m_top = -20.0f;
    closed->Start();
    EXPECT_EQ(closed->GetBottom(), -20.0f);
    float margin = 0, contentHeight = 0;
    // The extent is content height plus margin: 30 + 2 = 32, and 32 + 1.5 = 33.5. Both parts also
    // come back through the pointers.
    list->SetBottomMargin(1.5f);
    EXPECT_EQ(list->AddContentHeight(2.0f), 32.0f);
    EXPECT_EQ(list->GetLowerExtent(&margin, &contentHeight), 33.5f);
    EXPECT_EQ(margin, 1.5f);
    EXPECT_EQ(contentHeight, 32.0f);
}
// A store screen with a purchase manager (products 1 and 2 named, 2 flagged as ownable), the input
// manager and one product button with its four looks and the busy overlay.
// A shop of a build that sells over a scripted payment service, its store up: kind 36 (a coin pack) and
// kind 2 (a one-time unlock) are store kinds, and the input registry the buttons lock.
class ProductButtonTest : public MenuComponentTest
{
protected:
    // The scripted payment factory, the started services and the build option are in place before
    // the shop's Awake. The shop's three delegates are static and are emptied first, so that no
    // earlier subscriber hears this shop.
    void SetUp() override
    {
        MenuComponentTest::SetUp();
        s_payment = nullptr;
        ShopManager::s_productsReceived = nullptr;
        ShopManager::s_purchaseSucceeded = nullptr;
        ShopManager::s_purchaseFailed = nullptr;
        OnlineServicesManager::s_isStarted = true;
        // The factory lambda captures nothing and so stores the payment in a static member. The
        // fixture keeps that pointer to the newest payment to script its answers and does not
        // delete it itself.
        game::SetPaymentFactory([](const std::string&, const std::string&) -> game::Payment*
                                { return s_payment = new gametest::ScriptedPayment(); });
        gametest::InstallBuildConfig(R"({"option07": true})");
        m_shop = gametest::Create<ShopManager>();
        m_shop->Awake();
        m_input = gametest::Create<InputLockRegistry>();
        Singleton<InputLockRegistry>::s_instance = m_input;
        m_input->set_InputEnabled(1);
    }
    void TearDown() override
    {
        // The shop is destroyed and the payment dropped before the base TearDown clears the
        // singletons and puts the engine bodies back.
        m_shop->OnDestroy();
        OnlineServicesManager::DropPayment();
        game::SetPaymentFactory(nullptr);
        OnlineServicesManager::s_isStarted = false;
        MenuComponentTest::TearDown();
    }
    std::string Id(int32_t kind) { return rt::StringToUtf8(m_shop->GetProductId(kind)); }
    // The store comes up with these products (identifier of a kind, price text or null).
    void StoreUp(std::initializer_list<std::pair<int32_t, const char*>> products)
    {
        // A failed ASSERT leaves just this helper; the test itself goes on.
        ASSERT_NE(s_payment, nullptr);
        for (const auto& [kind, price] : products)
        {
            game::PaymentProduct product;
            product.id = Id(kind);
            // A null price becomes empty text here, since a std::string must not be assigned a
            // null pointer.
            product.localizedPrice = price != nullptr ? price : "";
            s_payment->products.push_back(product);
        }
        s_payment->initSuccess("");
        s_payment->walletSuccess();
    }
    ProductButton* MakeButton(int32_t kind)
    {
        auto* button = gametest::Create<ProductButton>();
        button->m_productKind = kind;
        button->m_loadingObject = gametest::Create<DragScrollList>()->get_gameObject();
        button->m_unavailableObject = gametest::Create<DragScrollList>()->get_gameObject();
        button->m_ownedObject = gametest::Create<DragScrollList>()->get_gameObject();
        button->m_busyObject = gametest::Create<DragScrollList>()->get_gameObject();
        button->m_busyObject->SetActive(false);
        button->m_ownedObject->SetActive(false); // as the screen's content has it
        auto* price = gametest::Create<TE::TextMesh>();
        // The price is shown and hidden through a renderer on the label, so the label needs one;
        // Look reads that renderer's recorded state, not the object's active flag.
        gametest::AddSibling(price, rt::ClassFromName("TorvoEngine", "MeshRenderer"));
        button->m_priceLabel = price->get_gameObject();
        button->Start();
        return button;
    }
    // The look shown: "loading", "unavailable", "owned", "price <text>" (several joined by '+').
    static std::string Look(ProductButton* b)
    {
        // Every look that is on is added, so a button that leaves an old look visible beside the
        // new one gives, for example, "loading+price 0,99 EUR" and fails the comparison.
        std::string look;
        auto add = [&](const std::string& part) { look += (look.empty() ? "" : "+") + part; };
        if (gametest::NativeOf(b->m_loadingObject)->active)
            add("loading");
        if (gametest::NativeOf(b->m_unavailableObject)->active)
            add("unavailable");
        if (gametest::NativeOf(b->m_ownedObject)->active)
            add("owned");
        if (g_rendererOn[gametest::NativeOf(b->m_priceLabel)])
            add("price " + g_texts[gametest::NativeOf(b->m_priceLabel)]);
        return look;
    }
    static inline gametest::ScriptedPayment* s_payment = nullptr;
    ShopManager* m_shop = nullptr;
    InputLockRegistry* m_input = nullptr;
};

// Buttons started while the shop's list loads wait for it (no second request) and take their looks from
// the list that arrives; a load that could not run leaves them unavailable.
TEST_F(ProductButtonTest, TheShopsProductListChoosesTheLook)
{
    // The look follows from the button's own kind: it needs a record with its identifier and a
    // non-empty price. An empty product list in this table means a load that failed, not a list
    // without entries.
    const struct
    {
        int32_t kind;
        std::vector<std::pair<int32_t, const char*>> products;
        std::string look;
    } cases[] = {
        {36, {{36, "0,99 EUR"}, {37, "1,99 EUR"}}, "price 0,99 EUR"},
        {37, {{36, "0,99 EUR"}, {37, "1,99 EUR"}}, "price 1,99 EUR"},
        {36, {{36, ""}}, "unavailable"},      // an empty price text
        {36, {{37, "1,99 EUR"}}, "unavailable"}, // not in the store's list
        {0, {{36, "0,99 EUR"}}, "unavailable"},  // a kind without an identifier
        {36, {}, "unavailable"},                 // the load could not run
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // State 2 with no products puts the shop in the middle of a load without one having been
        // asked for. Both buttons must then stay on loading and leave the state at 2.
        m_shop->m_products = nullptr;
        m_shop->m_state = 2; // a load runs
        ProductButton* first = MakeButton(c.kind);
        ProductButton* second = MakeButton(c.kind);
        EXPECT_EQ(Look(first), "loading");
        EXPECT_EQ(Look(second), "loading");
        EXPECT_EQ(m_shop->GetState(), 2) << "no second request while one runs";
        if (c.products.empty())
            m_shop->OnProductsFailed(S("offline"));
        else
        {
            auto* list = rt::NewObject<ProductList>();
            for (const auto& [kind, price] : c.products)
            {
                auto* record = rt::NewObject<ProductRecord>();
                record->m_id = m_shop->GetProductId(kind);
                record->m_price = S(price);
                list->Add(record);
            }
            m_shop->OnProductsLoaded(list);
        }
        EXPECT_EQ(Look(first), c.look);
        EXPECT_EQ(Look(second), c.look);
        // Called by hand so that the buttons of this case drop their subscriptions; the null
        // delegates after the loop show that no subscription is left.
        first->OnDestroy();
        second->OnDestroy();
    }
    EXPECT_EQ(ShopManager::s_productsReceived, nullptr) << "every button unsubscribed";
    EXPECT_EQ(ShopManager::s_purchaseSucceeded, nullptr);
}

// A press buys the kind through the shop with the busy object shown and the input off; only its own
// kind's result ends that, a success or a failure alike.
TEST_F(ProductButtonTest, APurchaseLocksInputUntilItsKindsResult)
{
    StoreUp({{36, "0,99 EUR"}, {37, "1,99 EUR"}});
    ProductButton* button = MakeButton(36);
    EXPECT_EQ(Look(button), "price 0,99 EUR") << "the shop's list was there at start";
    // From the click to the result the button holds two things, the busy object and the input
    // switch; a result that left the input off would leave the screen without controls.
    button->OnPurchaseClick();
    EXPECT_TRUE(gametest::NativeOf(button->m_busyObject)->active);
    EXPECT_EQ(m_input->m_inputEnabled, 0);
    ASSERT_EQ(s_payment->Count("buy"), 1);
    EXPECT_EQ(s_payment->calls.back().arg, Id(36));

    // Setting the pending kind to 37 makes the abandoned purchase report that kind; the button for
    // 36 must keep its lock through it.
    m_shop->m_pendingKind = 37;
    m_shop->AbandonPurchase(); // another kind's result
    EXPECT_TRUE(gametest::NativeOf(button->m_busyObject)->active);
    EXPECT_EQ(m_input->m_inputEnabled, 0);

    // The shop announces success once the wallet answer brings a voucher with kind 36's
    // identifier, so the buy callback is followed by a further wallet callback.
    s_payment->vouchers = {{"v1", Id(36), true}};
    s_payment->buySuccess(Id(36));
    s_payment->walletSuccess(); // the voucher delivered: the shop's PurchaseSucceeded (36)
    EXPECT_FALSE(gametest::NativeOf(button->m_busyObject)->active);
    EXPECT_EQ(m_input->m_inputEnabled, 1);
    EXPECT_EQ(Look(button), "price 0,99 EUR") << "a coin pack is bought again and again";
    button->OnDestroy();
}

// An owned one-time product shows the owned look whatever the shop's list holds and ignores presses; a
// press before the list arrived asks for the list instead of buying.
TEST_F(ProductButtonTest, OwnedProductsIgnorePressesAndAPressWithoutAPriceAsksForTheList)
{
    StoreUp({{2, "4,99 EUR"}, {36, "0,99 EUR"}});
    // The unlock flag is set before the button starts and decides over the price: the list offers
    // kind 2 for 4,99 EUR, yet the button shows owned and a press neither buys nor locks the
    // input.
    GameProgress::SetPrefixedFlag(S(ShopManager::kUnlockAName), true);
    ProductButton* owned = MakeButton(2);
    EXPECT_EQ(Look(owned), "owned");
    owned->OnPurchaseClick();
    EXPECT_EQ(s_payment->Count("buy"), 0);
    EXPECT_EQ(m_input->m_inputEnabled, 1);
    m_shop->OnProductsLoaded(m_shop->GetProducts());
    EXPECT_EQ(Look(owned), "owned");

    ProductButton* coins = MakeButton(36);
    // Without a list the press turns into a request. The look is the price right after the click,
    // with no callback from the test in between, and the input stays on.
    m_shop->m_products = nullptr; // the list went (a failed reload)
    coins->OnPurchaseClick();
    EXPECT_EQ(s_payment->Count("buy"), 0);
    EXPECT_EQ(m_input->m_inputEnabled, 1);
    EXPECT_EQ(Look(coins), "price 0,99 EUR") << "the shop handed its list over again";
    owned->OnDestroy();
    coins->OnDestroy();
}

TEST_F(MenuComponentTest, TheProductRecordReadsAsText)
{
    auto* record = rt::NewObject<ParameterRecord>();
    record->m_name = S("buy");
    record->m_text = S("store");
    record->m_number = 3;
    EXPECT_EQ(rt::StringToUtf8(record->ToString()), "buy (store) #3: none");
    record->m_parameters = rt::NewObject<rt::Dictionary<rt::String*, rt::String*>>();
    record->m_parameters->set_Item(S("id"), S("coins.small"));
    // A value with braces and a comma comes out unchanged, so values are not read as part of a
    // format.
    record->m_parameters->set_Item(S("price"), S("{0,99}"));
    EXPECT_EQ(rt::StringToUtf8(record->ToString()), "buy (store) #3: [id=coins.small, price={0,99}]");
}
int g_quitClosed = 0;
void OnQuitClosed()
{
    ++g_quitClosed;
}

// The dialogs' neighbours: the game-state holder, the input manager, a main camera at (1, 2, -10)
// and the social-network client initialised and logged out.
class MenuDialogTest : public MenuComponentTest
{
protected:
    // The login count, the loading overlay and the badge mark are statics that the base TearDown
    // leaves as they are, so they are set here for each test. The game-state holder is woken by
    // hand before a dialog looks for it.
    void SetUp() override
    {
        MenuComponentTest::SetUp();
        m_access = gametest::Create<GameStateAccess>();
        m_access->Awake();
        m_input = gametest::Create<InputLockRegistry>();
        Singleton<InputLockRegistry>::s_instance = m_input;
        InputLockRegistry::s_lockCount = 0;
        auto* camera = gametest::Create<TE::Camera>();
        gametest::NativeOf(camera->get_gameObject())->position = TE::Vector3{1, 2, -10};
        GameBehaviour::s_mainCamera = camera;
        SocialNetworkManager::s_initialized = true;
        SocialNetworkManager::s_loggedIn = false;
        SocialNetworkManager::s_logins = 0;
        SocialNetworkManager::s_loginResult = nullptr;
        SocialNetworkManager::s_loginClosed = nullptr;
        LoadingOverlay::s_shown = false;
        AccountDialog::s_badgeSeen = false;
    }
    // A text of the dialog is shown by a group of meshes, and each mesh of the group gets the same
    // text; the title group has two so that this can be checked.
    static rt::Array<TE::TextMesh*>* Group(int32_t count)
    {
        auto* group = rt::NewArray<TE::TextMesh*>(count);
        for (int32_t i = 0; i < count; ++i)
            (*group)[i] = gametest::Create<TE::TextMesh>();
        return group;
    }
    static std::string TextsOf(rt::Array<TE::TextMesh*>* group)
    {
        std::string out;
        for (int32_t i = 0; i < group->Length(); ++i)
            out += (i ? "|" : "") + g_texts[gametest::NativeOf((*group)[i]->get_gameObject())];
        return out;
    }
    static bool Active(TE::GameObject* g) { return gametest::NativeOf(g)->active; }
    SocialLoginDialog* MakeLoginDialog()
    {
        auto* d = gametest::Create<SocialLoginDialog>();
        d->m_titleTexts = Group(2);
        d->m_bodyTexts = Group(1);
        d->m_buttonTexts = Group(1);
        const char* texts[] = {"Log in?", "Share with friends", "OK",   "Welcome", "You are in", "Great",
                               "Sorry",   "Try later",          "Close"};
        // Texts and fields are matched by index: prompt, success and failure, each as title, body
        // and button. Both arrays must keep the same order.
        rt::String** fields[] = {&d->m_promptTitle,  &d->m_promptBody,  &d->m_promptButton,
                                 &d->m_successTitle, &d->m_successBody, &d->m_successButton,
                                 &d->m_failureTitle, &d->m_failureBody, &d->m_failureButton};
        for (int i = 0; i < 9; ++i)
            *fields[i] = S(texts[i]);
        d->m_promptPanel = gametest::Create<DragScrollList>()->get_gameObject();
        d->m_resultPanel = gametest::Create<DragScrollList>()->get_gameObject();
        d->Awake();
        return d;
    }
    std::string Shown(SocialLoginDialog* d)
    {
        return TextsOf(d->m_titleTexts) + "/" + TextsOf(d->m_bodyTexts) + "/" + TextsOf(d->m_buttonTexts);
    }
    GameStateAccess* m_access = nullptr;
    InputLockRegistry* m_input = nullptr;
};

TEST_F(MenuDialogTest, TheQuitPopupHoldsTheGameWhileVisible)
{
    // Hiding the popup returns the state from 0 to 1, except in the hold scene, where it stays at
    // 0.
    const struct
    {
        const char* scene;
        int32_t stateAfterHiding;
    } cases[] = {{"Level", 1}, {"SetASelect", 1}, {game::kQuitPopupHoldScene, 0}};
    for (const auto& c : cases)
    {
        gametest::Engine().activeScene = c.scene;
        auto* popup = gametest::Create<QuitPopup>();
        popup->OnEnable();
        EXPECT_EQ(m_access->m_state, 0);
        popup->OnDisable();
        EXPECT_EQ(m_access->m_state, c.stateAfterHiding) << c.scene;
        // Undoes the 0 the hold scene leaves behind, so that what follows starts from 1.
        m_access->SetState(1);
    }
    g_quitClosed = 0;
    auto* popup = gametest::Create<QuitPopup>();
    popup->Close();
    EXPECT_FALSE(Active(popup->get_gameObject())) << "closing without subscribers only hides";
    popup->get_gameObject()->SetActive(true);
    popup->add_Closed(rt::NewDelegate<QuitNotification, &OnQuitClosed>(nullptr));
    popup->Close();
    EXPECT_FALSE(Active(popup->get_gameObject()));
    EXPECT_EQ(g_quitClosed, 1);
    // The delegate removed is a new object with the same function: removal goes by what a delegate
    // calls, not by its identity, and the count staying at 1 shows that it worked.
    popup->remove_Closed(rt::NewDelegate<QuitNotification, &OnQuitClosed>(nullptr));
    popup->Close();
    EXPECT_EQ(g_quitClosed, 1);

    // Without a game-state holder the popup changes nothing and nothing fails.
    gametest::Destroy(m_access);
    auto* alone = gametest::Create<QuitPopup>();
    alone->OnEnable();
    alone->OnDisable();
    EXPECT_EQ(GameStateAccess::get_Instance(), nullptr);
}

TEST_F(MenuDialogTest, TheLoginDialogStartsOneLoginAndShowsItsResult)
{
    for (bool success : {true, false})
    {
        SocialNetworkManager::s_logins = 0;
        SocialLoginDialog* d = MakeLoginDialog();
        d->OpenModal();
        EXPECT_TRUE(d->m_isOpen);
        EXPECT_EQ(InputLockRegistry::s_lockCount, 1);
        const TE::Vector3 at = gametest::NativeOf(d->get_gameObject())->position;
        // The dialog takes the camera's x and y and stands 2 units in front of it in z: -10 + 2 =
        // -8.
        EXPECT_EQ((std::vector<float>{at.x, at.y, at.z}), (std::vector<float>{1, 2, -8}));
        EXPECT_TRUE(Active(d->m_promptPanel));
        EXPECT_FALSE(Active(d->m_resultPanel));
        EXPECT_EQ(Shown(d), "Log in?|Log in?/Share with friends/OK");

        d->OnConfirm();
        // A login in progress makes the dialog busy, so a double press must not start another; the
        // count stays 1.
        d->OnConfirm();
        EXPECT_EQ(SocialNetworkManager::s_logins, 1) << "the second press does nothing";
        EXPECT_TRUE(d->m_isOpen);
        EXPECT_TRUE(LoadingOverlay::s_shown);
        EXPECT_FALSE(g_behaviourOn[gametest::NativeOf(m_input)])
            << "the input manager rests during the login";
        EXPECT_EQ(SocialNetworkManager::s_lastPermissions->get_Count(), 3);

        // Both outcomes end the waiting state, overlay off and input manager on. Success keeps the
        // prompt panel and changes its texts to the welcome; a failure swaps to the result panel.
        SocialNetworkManager::FinishLogin(success);
        EXPECT_FALSE(LoadingOverlay::s_shown);
        EXPECT_TRUE(g_behaviourOn[gametest::NativeOf(m_input)]);
        EXPECT_EQ(Active(d->m_promptPanel), success);
        EXPECT_EQ(Active(d->m_resultPanel), !success);
        EXPECT_EQ(Shown(d), success ? "Welcome|Welcome/You are in/Great" : "Sorry|Sorry/Try later/Close");
        d->Close();
        EXPECT_EQ(InputLockRegistry::s_lockCount, 0);
        // Both login delegates are static, so a dialog that stayed subscribed would still be
        // called after its end.
        d->OnDestroy();
        EXPECT_EQ(SocialNetworkManager::s_loginResult, nullptr);
        EXPECT_EQ(SocialNetworkManager::s_loginClosed, nullptr);
    }
}

TEST_F(MenuDialogTest, TheLoginDialogClosesWhenNoLoginCanStartOrTheLoginIsClosed)
{
    SocialLoginDialog* d = MakeLoginDialog();
    // With the client not initialised a confirm has nothing to start: the dialog closes itself and
    // gives its input lock back, so the press does not leave the menu locked.
    SocialNetworkManager::s_initialized = false;
    d->OpenModal();
    d->OnConfirm();
    EXPECT_FALSE(d->m_isOpen);
    EXPECT_EQ(SocialNetworkManager::s_logins, 0);
    EXPECT_EQ(InputLockRegistry::s_lockCount, 0);

    SocialNetworkManager::s_initialized = true;
    d->Open(); // a reopened dialog is not busy
    d->OnConfirm();
    EXPECT_EQ(SocialNetworkManager::s_logins, 1);
    // The login is closed without a result. The dialog must take this as an end too, or the input
    // manager would stay switched off.
    SocialNetworkManager::CloseLogin();
    EXPECT_FALSE(d->m_isOpen);
    EXPECT_TRUE(g_behaviourOn[gametest::NativeOf(m_input)]);
    EXPECT_EQ(InputLockRegistry::s_lockCount, 0);
}

TEST_F(MenuDialogTest, TheAccountBadgeInvitesLoggedOutPlayersUntilTheDialogWasOpened)
{
    // The badge shows unless the player is logged in, which takes both initialized and loggedIn,
    // or the badge was seen: {false, true} still counts as logged out. The event goes with the
    // badge, but not in a build without analytics, as the last case has it.
    const struct
    {
        bool initialized, loggedIn, seen, analytics;
        bool badge;
        size_t events;
    } cases[] = {
        {true, false, false, true, true, 1},  {false, true, false, true, true, 1},
        {true, true, false, true, false, 0},  {true, false, true, true, false, 0},
        {true, false, false, false, true, 0},
    };
    for (const auto& c : cases)
    {
        SocialNetworkManager::s_initialized = c.initialized;
        SocialNetworkManager::s_loggedIn = c.loggedIn;
        AccountDialog::s_badgeSeen = c.seen;
        AnalyticsEvents::s_events = nullptr;
        gametest::InstallBuildConfig(c.analytics ? R"({"analyticsEnabled":true})"
                                                 : R"({"analyticsEnabled":false})");
        auto* d = gametest::Create<AccountDialog>();
        d->m_badge = gametest::Create<DragScrollList>()->get_gameObject();
        d->Awake();
        EXPECT_EQ(Active(d->m_badge), c.badge) << c.initialized << c.loggedIn << c.seen;
        EXPECT_EQ(Recorded(AnalyticsEvents::s_events).size(), c.events)
            << c.initialized << c.loggedIn << c.seen;
        d->OnDestroy();
    }
    EXPECT_EQ(Recorded(AnalyticsEvents::s_events), std::vector<std::string>{})
        << "the last case reports nothing";
}

TEST_F(MenuDialogTest, TheAccountDialogShowsThePlayerAndHoldsTheGameWhileOpen)
{
    SocialNetworkManager::s_initialized = false;
    auto* d = gametest::Create<AccountDialog>();
    d->m_badge = gametest::Create<DragScrollList>()->get_gameObject();
    d->m_accountText = gametest::Create<TE::TextMesh>();
    auto text = [&] { return g_texts[gametest::NativeOf(d->m_accountText->get_gameObject())]; };
    d->Awake();
    EXPECT_TRUE(Active(d->m_badge));
    // Some text is planted first, so the empty result shows a write and not a mesh nobody touched.
    g_texts[gametest::NativeOf(d->m_accountText->get_gameObject())] = "stale";
    d->OpenModal();
    EXPECT_EQ(text(), "") << "no session: emptied";
    EXPECT_EQ(m_access->m_state, 0);
    EXPECT_FALSE(Active(d->m_badge));
    EXPECT_EQ(InputLockRegistry::s_lockCount, 1);

    auto* session = rt::NewObject<OnlineSessionInfo>();
    session->m_playerId = S("P-1742");
    OnlineServicesManager::s_session = session;
    // The open dialog hears the profile event and shows the player id of the session; the test set
    // that session without calling the dialog.
    EventManager::Send<PlayerProfileChangedEvent>(rt::NewObject<PlayerProfileChangedEvent>());
    EXPECT_EQ(text(), "P-1742");
    d->Close();
    EXPECT_EQ(m_access->m_state, 1);
    EXPECT_EQ(InputLockRegistry::s_lockCount, 0);

    // A dialog made later in the run keeps its badge hidden; a destroyed one stops listening.
    auto* later = gametest::Create<AccountDialog>();
    later->m_badge = gametest::Create<DragScrollList>()->get_gameObject();
    later->Awake();
    EXPECT_FALSE(Active(later->m_badge));
    later->OnDestroy();
    d->OnDestroy();
    // The id changes before the event, so a dialog still listening would show P-9; P-1742 staying
    // shows that OnDestroy unsubscribed.
    session->m_playerId = S("P-9");
    EventManager::Send<PlayerProfileChangedEvent>(rt::NewObject<PlayerProfileChangedEvent>());
    EXPECT_EQ(text(), "P-1742");
}
// A hint controller with its prefabs, the two targets at (3, 40, 0) and (-5, 10, 0), the game data's
// intro prefab and frames of 0.125 s real time.
class CounterHintTest : public MenuComponentTest
{
protected:
    void SetUp() override
    {
        MenuComponentTest::SetUp();
        GameProgress::s_instance = nullptr;
        StoredCounter::s_changed = nullptr;
        auto* data = gametest::Create<GameData>();
        data->m_counterHintIntroPrefab = Named("Intro");
        GameBehaviour::s_gameData = data;
        // The two targets carry the names the controller looks for and are placed before it
        // starts.
        gametest::NativeOf(Named(game::kCounterHintTargetA))->position = TE::Vector3{3, 40, 0};
        gametest::NativeOf(Named(game::kCounterHintTargetB))->position = TE::Vector3{-5, 10, 0};
        // 0.125 is exact in binary, so the frame sums below are exact as well: 20 frames are 2.5 s
        // with no rounding that could shift a step by a frame.
        GameTime::s_frameRealDelta = 0.125f;
        GameTime::s_inFixedStep = false;
    }
    void TearDown() override
    {
        GameBehaviour::s_gameData = nullptr;
        StoredCounter::s_changed = nullptr;
        GameTime::s_frameRealDelta = 0.0f;
        MenuComponentTest::TearDown();
    }
    static TE::GameObject* Named(const char* name)
    {
        auto* c = gametest::Create<DragScrollList>();
        gametest::Place(c, name, nullptr);
        return c->get_gameObject();
    }
    CounterHintController* Make(int32_t storedPhase)
    {
        // A negative phase writes nothing, which gives a first run with the key missing. The
        // controller resumes from the stored phase, so the write comes before Start.
        if (storedPhase >= 0)
            GameProgress::SetInt(S(game::kCounterHintPhaseKey), storedPhase, 1);
        auto* hint = gametest::Create<CounterHintController>();
        hint->m_pointerPrefab = Named("Pointer");
        hint->m_markPrefab = Named("Mark");
        hint->Start();
        return hint;
    }
    static int32_t StoredPhase()
    {
        return GameProgress::GetInt(S(game::kCounterHintPhaseKey), 0, 1, nullptr);
    }
    static void Reason(int32_t reason)
    {
        EventManager::Send<StoredCounterChangedEvent>(StoredCounterChangedEvent{reason, 0});
    }
    static gametest::NativeObject* Pointer(CounterHintController* h)
    {
        return gametest::NativeOf(h->m_pointer->m_hand);
    }
    static gametest::NativeObject* Mark(CounterHintController* h)
    {
        return gametest::NativeOf(h->m_pointer->m_pressEffect);
    }
    static void Frames(CounterHintController* h, int n)
    {
        // One frame is the coroutines first and then Update. The frame counts in the tests rest on
        // this order.
        for (int i = 0; i < n; ++i)
        {
            gametest::StepCoroutines();
            h->Update();
        }
    }
};

TEST_F(CounterHintTest, AFirstRunWaitsForTheCounterAndItsOwnerThenPointsAtTheFirstTarget)
{
    CounterHintController* hint = Make(-1);
    EXPECT_FALSE(Pointer(hint)->active);
    EXPECT_EQ(gametest::NativeOf(hint->m_pointer->m_hand)->name, "Pointer(Clone)");
    EXPECT_FALSE(Mark(hint)->active);
    TE::GameObject* intro = TE::GameObject::Find(S("Intro(Clone)"));
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(gametest::NativeOf(intro)->position.z, -5.0f) << "the game data's intro sits at (0, 0, -5)";

    // Two things must come together, the use of the counter (reason 1) and its owner's
    // notification. Three frames after the first alone the phase is still 0; Add brings the second
    // and stores step 1, and one frame later phase 2 runs.
    Reason(1);
    Frames(hint, 3);
    EXPECT_EQ(hint->m_phase, 0) << "the counter alone is not enough";
    StoredCounter::Add(5, 1); // the owner's notification, then reason 1 again
    EXPECT_EQ(StoredPhase(), 1);
    EXPECT_TRUE(GameProgress::GetBool(S(game::kCounterHintFirstStepKey), false, 1, nullptr));
    Frames(hint, 1);
    EXPECT_EQ(hint->m_phase, 2);
    EXPECT_TRUE(hint->m_running);
    EXPECT_TRUE(Pointer(hint)->active);
    EXPECT_FLOAT_EQ(Pointer(hint)->position.y, 40.0f - game::kCounterHintRiseA);
    EXPECT_FLOAT_EQ(g_scales[Pointer(hint)], TutorialPointer::kReleaseScale);

    // The sequence: 0.1 s wait (done in this first frame), 2.5 s (20 frames) to the target, press,
    // 0.5 s, release, 0.75 s, hide, then again; each wait ends on the first frame past its time.
    Frames(hint, 10);
    EXPECT_NEAR(Pointer(hint)->position.y, 40.0f - 21.0f / 2.0f, 1e-4) << "half way after 1.25 s";
    Frames(hint, 10);
    EXPECT_FLOAT_EQ(Pointer(hint)->position.y, 40.0f);
    EXPECT_FLOAT_EQ(g_scales[Pointer(hint)], TutorialPointer::kPressScale);
    EXPECT_TRUE(Mark(hint)->active);
    EXPECT_FLOAT_EQ(Mark(hint)->position.x, 3.0f);
    // From the press, the release scale comes after 2 + 1 + 2 + 1 = 6 frames although 0.5 s is 4,
    // and the hiding 7 + 1 = 8 frames after that although 0.75 s is 6: each of these waits costs
    // two frames more than its length. The counts must change if waits are ever counted in another
    // way.
    Frames(hint, 2);
    EXPECT_TRUE(Mark(hint)->active);
    Frames(hint, 1);
    EXPECT_FALSE(Mark(hint)->active) << "the mark hides 0.5 s after the press";
    Frames(hint, 2);
    EXPECT_FLOAT_EQ(g_scales[Pointer(hint)], TutorialPointer::kPressScale) << "a wait ends strictly after 0.5 s";
    Frames(hint, 1);
    EXPECT_FLOAT_EQ(g_scales[Pointer(hint)], TutorialPointer::kReleaseScale);
    Frames(hint, 7);
    EXPECT_TRUE(Pointer(hint)->active) << "0.75 s is not past the last wait";
    Frames(hint, 1);
    EXPECT_FALSE(Pointer(hint)->active) << "hidden after the last wait";
    Frames(hint, 1);
    EXPECT_FALSE(Pointer(hint)->active);
    Frames(hint, 1);
    EXPECT_TRUE(Pointer(hint)->active) << "the hint loops";
    EXPECT_FLOAT_EQ(Pointer(hint)->position.y, 40.0f - 21.0f);
}

TEST_F(CounterHintTest, TheCounterEventsMoveBetweenTheHintsAndEndThem)
{
    CounterHintController* hint = Make(1);
    Reason(1);
    Frames(hint, 1);
    ASSERT_EQ(hint->m_phase, 2);
    // Reason 3 leads from phase 2 to 3, reason 2 leads back from 3 to 2, and reason 5 ends the
    // hint from phase 3 with phase 4. In phase 2 the reasons 5, 2 and 4 do nothing. The stored
    // phase runs one behind, as 1, 2 and 3, so that a later run can resume at the same hint.
    const struct
    {
        int32_t reason;
        int32_t phase;
        int32_t stored;
    } steps[] = {
        {5, 2, 1}, {2, 2, 1}, {4, 2, 1}, // only reason 3 leaves the first hint
        {3, 3, 2}, {3, 3, 2}, {2, 2, 1}, {3, 3, 2},
        {5, 4, 3}, {2, 4, 3}, {3, 4, 3}, {5, 4, 3}, // finished: nothing changes any more
    };
    for (const auto& s : steps)
    {
        const int32_t before = hint->m_phase;
        Reason(s.reason);
        EXPECT_EQ(hint->m_phase, s.phase) << s.reason;
        EXPECT_EQ(StoredPhase(), s.stored) << s.reason;
        if (s.phase != 3 || before == 3)
            continue;
        Frames(hint, 1); // the second hint starts from below its target
        EXPECT_TRUE(Pointer(hint)->active);
        EXPECT_FLOAT_EQ(Pointer(hint)->position.y, 10.0f - game::kCounterHintRiseB);
    }
    Pointer(hint)->active = true;
    Frames(hint, 1);
    EXPECT_FALSE(Pointer(hint)->active) << "hidden on every frame once finished";
    // The owner's notification never takes back a step reached.
    StoredCounter::Add(1, 4);
    EXPECT_EQ(StoredPhase(), 3);
}

TEST_F(CounterHintTest, AStoredPhaseResumesTheHint)
{
    // A stored 1 resumes at phase 2 and a stored 2 at phase 3, each after the counter was used. A
    // stored 3 means finished, and the controller's object is gone after Start; a value such as 7
    // leaves the object alive but in phase 0, even after reason 1.
    const struct
    {
        int32_t stored;
        bool destroyed;
        int32_t phaseAfterUse;
    } cases[] = {{1, false, 2}, {2, false, 3}, {3, true, 0}, {7, false, 0}};
    for (const auto& c : cases)
    {
        CounterHintController* hint = Make(c.stored);
        EXPECT_EQ(TE::Object::RtIsNull(hint->get_gameObject()), c.destroyed) << c.stored;
        EXPECT_TRUE(hint->m_started);
        if (c.destroyed)
            continue;
        EXPECT_FALSE(Pointer(hint)->active && c.stored <= 2);
        Frames(hint, 2);
        EXPECT_EQ(hint->m_phase, 0) << "waits for the counter to be used";
        Reason(1);
        Frames(hint, 1);
        EXPECT_EQ(hint->m_phase, c.phaseAfterUse) << c.stored;
        StoredCounter::Add(1, 4); // the owner's notification keeps the stored step
        EXPECT_EQ(StoredPhase(), c.stored) << c.stored;
        // A controller left subscribed would answer the reasons sent for the next case and could
        // overwrite the stored phase.
        hint->OnDestroy();
    }
}
// An element that counts its looks ("name+" for a press look, "name-" for a release look), with two
// methods for bindings.
std::vector<std::string> g_looks;
int g_secondaryCalls = 0;
// Press and Release write the object's name and a sign, so one list shows which elements took a
// look and in what order. Echo turns its arguments into text to show that they arrived: 42 and
// true give "42!".
struct LookProbe : HudElement
{
    void Ctor() { HudElement::Ctor(); }
    void Press() { g_looks.push_back(gametest::NativeOf(get_gameObject())->name + "+"); }
    void Release() { g_looks.push_back(gametest::NativeOf(get_gameObject())->name + "-"); }
    rt::String* Echo(int32_t n, bool loud) { return S((std::to_string(n) + (loud ? "!" : "")).c_str()); }
    void Count() { ++g_secondaryCalls; }
};
void RegisterLookProbe()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    // Press and Release are registered under the names OnRefresh and OnRelease with the virtual
    // attribute, which puts them in the place of the element's own look methods. The namespace and
    // class name given here are those that ClassFromName and the bindings use later.
    rt::ClassBuilder<LookProbe, HudElement>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests",
                                            "MenuLookProbe")
        .constructor<&LookProbe::Ctor>()
        .method<&LookProbe::Press>("OnRefresh", V)
        .method<&LookProbe::Release>("OnRelease", V)
        .TORVO_RT_METHOD(LookProbe, Echo)
        .TORVO_RT_METHOD(LookProbe, Count);
}

int g_pressedEvents = 0;
void OnPressedEvent(int32_t, rt::Object*)
{
    ++g_pressedEvents;
}

// A press button named "Button" inside an element "Panel" inside an element "Screen", the audio
// manager, and a live click clip.
class PressButtonTest : public MenuComponentTest
{
protected:
    void SetUp() override
    {
        MenuComponentTest::SetUp();
        RegisterLookProbe();
        g_looks.clear();
        g_secondaryCalls = 0;
        g_pressedEvents = 0;
        m_audio = gametest::Create<GameAudioManager>();
        Singleton<GameAudioManager>::s_instance = m_audio;
        // The look goes to the elements above the button from the outside in, so the chain Screen,
        // Panel, Button gives "Screen" before "Panel"; the button itself is no probe and leaves no
        // entry.
        auto* screen = static_cast<LookProbe*>(
            gametest::CreateComponent(rt::ClassFromName("GameTests", "MenuLookProbe")));
        gametest::Place(screen, "Screen", nullptr);
        m_panel = static_cast<LookProbe*>(
            gametest::CreateComponent(rt::ClassFromName("GameTests", "MenuLookProbe")));
        gametest::Place(m_panel, "Panel", screen);
        m_button = gametest::Create<PressButton>();
        gametest::Place(m_button, "Button", m_panel);
        m_click = Clip();
        m_button->m_sound = m_click;
        // A base scale of 2 instead of 1 shows whether the button scales relative to its start or
        // sets absolute values. It has to be there before Start, which stores it.
        g_localScales[gametest::NativeOf(m_button->get_gameObject())] = TE::Vector3{2, 2, 2};
        GameTime::s_frameRealDelta = 0.02f;
    }
    void TearDown() override
    {
        Singleton<GameAudioManager>::s_instance = nullptr;
        GameTime::s_frameRealDelta = 0.0f;
        MenuComponentTest::TearDown();
    }
    // Every clip shares one static native object: it makes the clip count as live, and the tests
    // tell clips apart by their managed pointer.
    static TE::AudioClip* Clip()
    {
        static gametest::NativeObject native;
        auto* clip = static_cast<TE::AudioClip*>(rt::ObjectNew(rt::ClassOf<TE::AudioClip>()));
        clip->m_NativePtr = &native;
        return clip;
    }
    int Clicks() { return m_audio->m_played == nullptr ? 0 : m_audio->m_played->get_Count(); }
    float Scale() { return g_localScales[gametest::NativeOf(m_button->get_gameObject())].x; }
    static MethodReference* Binding(TE::Component* target, const char* method,
                                      std::vector<int32_t> ints = {})
    {
        auto* b = rt::NewObject<MethodReference>();
        b->m_target = target->get_gameObject();
        b->m_componentTypeName = S("GameTests.MenuLookProbe");
        b->m_methodName = S(method);
        b->m_argumentValues = rt::NewObject<rt::List<MethodArgument*>>();
        for (int32_t v : ints)
        {
            // Each number fills both the int and the bool field, and the bound method's parameter
            // type decides which is used: {42, 1} arrives as 42 and true.
            auto* a = rt::NewObject<MethodArgument>();
            a->m_intValue = v;
            a->m_boolValue = v != 0;
            b->m_argumentValues->Add(a);
        }
        return b;
    }
    GameAudioManager* m_audio = nullptr;
    LookProbe* m_panel = nullptr;
    PressButton* m_button = nullptr;
    TE::AudioClip* m_click = nullptr;
};

TEST_F(PressButtonTest, TouchEventsGiveSoundsLooksAndPressedEvents)
{
    // Event 0 is the press, 1 the release, 3 the cancel. suppress stops the press look and with it
    // the activation, but not the release look, which goes by highlight. In {0, 3, 4} the 4
    // presses again after the cancel, giving a second look and activation but no second click.
    // Events 2 and 7 are just passed on to subscribers.
    const struct
    {
        bool highlight, suppress, keepLook;
        std::vector<int32_t> events;
        int clicks;
        std::vector<std::string> looks;
        int activations; // the press notification is the button's activation
    } cases[] = {
        {false, false, false, {0, 1}, 1, {"Screen+", "Panel+"}, 1},
        {false, true, false, {0, 1}, 1, {}, 0},
        {true, false, false, {0, 1}, 1, {"Screen+", "Panel+", "Screen-", "Panel-"}, 1},
        {true, true, false, {0, 1}, 1, {"Screen-", "Panel-"}, 0},
        {true,
         false,
         false,
         {0, 3, 4},
         1,
         {"Screen+", "Panel+", "Screen-", "Panel-", "Screen+", "Panel+"},
         2},
        {true, false, false, {3}, 0, {}, 0}, // a cancel without a hold releases nothing
        {false, false, false, {2, 7}, 0, {}, 0},
    };
    m_button->m_secondaryAction = Binding(m_panel, "Count");
    for (const auto& c : cases)
    {
        g_looks.clear();
        g_pressedEvents = 0;
        g_secondaryCalls = 0;
        m_audio->m_played = nullptr;
        m_button->m_highlight = c.highlight;
        m_button->m_suppressLook = c.suppress;
        m_button->m_keepLookWhileHeld = c.keepLook;
        m_button->m_playSoundOnRelease = true;
        m_button->Start();
        m_button->add_Pressed(rt::NewDelegate<PressedHandler, &OnPressedEvent>(nullptr));
        for (int32_t e : c.events)
            m_button->OnInput(e, nullptr);
        EXPECT_EQ(Clicks(), c.clicks) << c.highlight << c.suppress;
        EXPECT_EQ(g_looks, c.looks) << c.highlight << c.suppress;
        EXPECT_EQ(g_secondaryCalls, c.activations) << c.highlight << c.suppress;
        EXPECT_EQ(g_pressedEvents, static_cast<int>(c.events.size())) << "every event is reported";
        m_button->remove_Pressed(rt::NewDelegate<PressedHandler, &OnPressedEvent>(nullptr));
        // Ends a hold the case may have left, as {0, 3, 4} does, after the counting delegate is
        // gone, so that the next case starts unpressed.
        m_button->OnInput(3, nullptr);
    }
    // Holding with the kept look repeats the press look every frame.
    g_looks.clear();
    m_button->m_keepLookWhileHeld = true;
    m_button->m_suppressLook = false;
    m_button->OnInput(0, nullptr);
    // The press itself gives a look as well; clearing after it leaves just those of the two
    // updates, two elements each.
    g_looks.clear();
    m_button->Update();
    m_button->Update();
    EXPECT_EQ(g_looks, (std::vector<std::string>{"Screen+", "Panel+", "Screen+", "Panel+"}));
}

TEST_F(PressButtonTest, TheButtonGrowsWhilePressedAndEasesBackInRealTime)
{
    // The factor moves by 0.14 in a frame of 0.02 s, which is 7 a second, between 1 and 1.2, and
    // multiplies the base scale of 2. A second press event before the frame adds nothing.
    m_button->Start();
    EXPECT_FLOAT_EQ(m_button->m_baseScale.x, 2.0f);
    m_button->OnInput(0, nullptr);
    m_button->OnInput(0, nullptr);
    m_button->Update();
    EXPECT_FLOAT_EQ(Scale(), 2.0f * 1.14f);
    for (int i = 0; i < 5; ++i)
        m_button->Update();
    EXPECT_FLOAT_EQ(Scale(), 2.0f * 1.2f) << "stops at the press scale";
    GameTime::s_frameRealDelta = 0.0f; // paused: no real time, no change
    m_button->OnInput(3, nullptr);
    m_button->Update();
    EXPECT_FLOAT_EQ(Scale(), 2.0f * 1.2f);
    GameTime::s_frameRealDelta = 0.02f;
    m_button->Update();
    EXPECT_FLOAT_EQ(Scale(), 2.0f * 1.06f);
    // 1.06 - 0.14 would be 0.92; the factor stops at 1, so repeated presses do not shrink the
    // button.
    m_button->Update();
    EXPECT_FLOAT_EQ(Scale(), 2.0f) << "back to exactly the base scale";
    // A scale of 7 is a factor of 3.5 on the base of 2; one step takes 0.14 x 2 = 0.28 and gives
    // 6.72. The easing starts from the scale found, with no jump to 1.2.
    g_localScales[gametest::NativeOf(m_button->get_gameObject())] = TE::Vector3{7, 7, 7};
    m_button->Update();
    EXPECT_FLOAT_EQ(Scale(), 2.0f * 3.5f - 0.14f * 2.0f) << "eases from any larger scale";

    // In the editor only a press that left the button grows it.
    gametest::Engine().isEditor = true;
    g_localScales[gametest::NativeOf(m_button->get_gameObject())] = TE::Vector3{2, 2, 2};
    m_button->OnInput(0, nullptr);
    m_button->Update();
    EXPECT_FLOAT_EQ(Scale(), 2.0f);
    m_button->OnInput(1, nullptr);
    m_button->Update();
    EXPECT_FLOAT_EQ(Scale(), 2.0f * 1.14f);
    gametest::Engine().isEditor = false;
}

// The press animation on the button's object: the animation's calls as text, its one state "Push" of a
// 0.2 s clip.
std::vector<std::string> g_animationCalls;
gametest::NativeObject g_pushState, g_pushClip;
class PressAnimationTest : public PressButtonTest
{
protected:
    void SetUp() override
    {
        PressButtonTest::SetUp();
        g_animationCalls.clear();
        gametest::ReplaceBody<Id::Animation_GetState>(
            [](TE::Animation*, rt::String* name) -> TE::AnimationState*
            {
                if (rt::StringToUtf8(name) != "Push")
                    return nullptr;
                auto* state = static_cast<TE::AnimationState*>(rt::ObjectNew(rt::ClassOf<TE::AnimationState>()));
                state->m_NativeAddress = &g_pushState;
                return state;
            });
        gametest::ReplaceBody<Id::AnimationState_get_clip>(
            [](TE::AnimationState*) -> TE::AnimationClip*
            {
                auto* clip = static_cast<TE::AnimationClip*>(rt::ObjectNew(rt::ClassOf<TE::AnimationClip>()));
                clip->m_NativePtr = &g_pushClip;
                return clip;
            });
        gametest::ReplaceBody<Id::AnimationClip_get_length>([](TE::AnimationClip*) -> float { return 0.2f; });
        gametest::ReplaceBody<Id::AnimationState_set_enabled>(
            [](TE::AnimationState*, bool on) { g_animationCalls.push_back(on ? "enable" : "disable"); });
        gametest::ReplaceBody<Id::AnimationState_set_time>(
            [](TE::AnimationState*, float t) { g_animationCalls.push_back("time " + std::to_string(t)); });
        gametest::ReplaceBody<Id::Animation_INTERNAL_CALL_Sample>([](TE::Animation*)
                                                                  { g_animationCalls.push_back("sample"); });
        gametest::ReplaceBody<Id::Animation_INTERNAL_CALL_Stop>([](TE::Animation*)
                                                                { g_animationCalls.push_back("stop"); });
        gametest::ReplaceBody<Id::Animation_Play>(
            [](TE::Animation*, rt::String* name, TE::PlayMode) -> bool
            {
                g_animationCalls.push_back("play " + rt::StringToUtf8(name));
                return true;
            });
        gametest::AddSibling(m_button, rt::ClassOf<TE::Animation>());
        m_press = static_cast<PressAnimation*>(gametest::AddSibling(m_button, rt::ClassOf<PressAnimation>()));
        m_press->m_clipName = S("Push");
        m_press->Awake();
        gametest::Engine().deltaTime = 0.1f;
    }
    // Steps the coroutines alone. The button's own Update is left out, as it would ease the same
    // local scale these tests read.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            gametest::StepCoroutines();
    }
    PressAnimation* m_press = nullptr;
};

TEST_F(PressAnimationTest, EnablingRestsThePoseOnTheClipsFirstFrame)
{
    // A pressed state and an odd scale are planted, so that OnEnable has both to reset. The state
    // is enabled and set to time 0, then the pose is sampled, and the stop comes last; the
    // comparison includes this order.
    g_localScales[gametest::NativeOf(m_button->get_gameObject())] = TE::Vector3{1.5f, 1.5f, 1.5f};
    m_press->m_isPressed = true;
    m_press->OnEnable();
    EXPECT_FALSE(m_press->m_isPressed);
    EXPECT_EQ(Scale(), 1.0f);
    EXPECT_EQ(g_animationCalls, (std::vector<std::string>{"enable", "time 0.000000", "sample", "stop"}));
    g_animationCalls.clear();
    m_press->m_clipName = S("Missing");
    m_press->OnEnable();
    EXPECT_TRUE(g_animationCalls.empty()) << "no state of the clip: the pose is left alone";
}

TEST_F(PressAnimationTest, APressPlaysTheClipHoldsItAndRestsTheScaleAfterTheRelease)
{
    // Case one: the wait of 0.21 s spans three frames, so a release after 1 frame leaves 2 more
    // until the rest. Case two: after 5 frames the wait is over and the release needs 1 frame.
    // Case three does not wait for the clip and is the one that calls stop.
    struct Case
    {
        bool waitForClip;
        int framesBeforeRelease;
        int framesToRest; // after the release
        bool stops;
    };
    // Waiting for the clip: 0.2 s x 1.05 at 0.1 s frames ends on the third frame; a release before then
    // rests at the end of the wait. Not waiting: the pose stays until the release, then stops.
    const Case cases[] = {{true, 1, 2, false}, {true, 5, 1, false}, {false, 5, 1, true}};
    for (const Case& c : cases)
    {
        g_animationCalls.clear();
        m_press->m_waitForClip = c.waitForClip;
        m_button->OnInput(PressButton::kDown, nullptr);
        EXPECT_TRUE(m_press->m_isPressed);
        // The animation calls are just recorded and move nothing, so 1.2 is written by hand as the
        // scale a playing clip might leave; the return to 1 can then be seen.
        g_localScales[gametest::NativeOf(m_button->get_gameObject())] = TE::Vector3{1.2f, 1.2f, 1.2f};
        Frames(c.framesBeforeRelease);
        EXPECT_EQ(Scale(), 1.2f) << c.waitForClip << c.framesBeforeRelease;
        m_button->OnInput(PressButton::kUp, nullptr);
        EXPECT_FALSE(m_press->m_isPressed);
        // One frame short of the rest the scale must still be 1.2, which pins the frame as well as
        // the result.
        Frames(c.framesToRest - 1);
        EXPECT_EQ(Scale(), 1.2f) << c.waitForClip << c.framesBeforeRelease;
        Frames(1);
        EXPECT_EQ(Scale(), 1.0f) << c.waitForClip << c.framesBeforeRelease;
        std::vector<std::string> expected{"play Push"};
        if (c.stops)
            expected.push_back("stop");
        EXPECT_EQ(g_animationCalls, expected) << c.waitForClip << c.framesBeforeRelease;
        Frames(3);
    }
    // A cancel also ends the press; without a clip name a press plays nothing.
    m_press->m_waitForClip = false;
    m_button->OnInput(PressButton::kDown, nullptr);
    m_button->OnInput(PressButton::kCancel, nullptr);
    EXPECT_FALSE(m_press->m_isPressed);
    Frames(2);
    g_animationCalls.clear();
    m_press->m_clipName = S("");
    m_button->OnInput(PressButton::kDown, nullptr);
    EXPECT_FALSE(m_press->m_isPressed);
    EXPECT_TRUE(g_animationCalls.empty());
}

TEST_F(PressAnimationTest, UnsubscribingStopsFollowingTheButton)
{
    m_press->Unsubscribe();
    EXPECT_FALSE(m_press->m_subscribed);
    m_button->OnInput(PressButton::kDown, nullptr);
    EXPECT_FALSE(m_press->m_isPressed);
    EXPECT_TRUE(g_animationCalls.empty());
    m_press->Unsubscribe();
    EXPECT_FALSE(m_press->m_subscribed) << "a second call is harmless";
}

TEST_F(PressButtonTest, ActivationRunsTheBindingsAndALockRefusesThePress)
{
    m_button->m_action = Binding(m_panel, "Echo", {42, 1});
    m_button->m_secondaryAction = Binding(m_panel, "Count");
    EXPECT_EQ(rt::StringToUtf8(rt::Cast<rt::String>(m_button->Activate())), "42!");
    EXPECT_EQ(g_secondaryCalls, 1);
    // Neither name can be resolved now, the method of one binding and the class of the other.
    // Activate then returns null without throwing, and the count stays 1.
    m_button->m_secondaryAction = Binding(m_panel, "Missing");
    m_button->m_action->m_componentTypeName = S("GameTests.NoSuchClass");
    EXPECT_EQ(m_button->Activate(), nullptr) << "an unresolved binding yields none";
    EXPECT_EQ(g_secondaryCalls, 1);

    auto* data = gametest::Create<GameData>();
    data->m_refusalSound = Clip();
    GameBehaviour::s_gameData = data;
    m_button->m_action = Binding(m_panel, "Echo", {1, 0});
    // The lock finds the button on its own object in Awake and disables it. Press and release
    // still sound, with the click on the press and the game data's refusal sound on the release,
    // but no binding runs.
    auto* lock = static_cast<ButtonLock*>(gametest::AddSibling(m_button, rt::ClassOf<ButtonLock>()));
    lock->Awake();
    EXPECT_FALSE(m_button->m_buttonEnabled);
    EXPECT_EQ(m_button->Activate(), nullptr) << "a locked button runs nothing";
    m_button->OnInput(0, nullptr);
    m_button->OnInput(1, nullptr);
    ASSERT_EQ(Clicks(), 2);
    EXPECT_EQ(m_audio->m_played->get_Item(0), m_click);
    EXPECT_EQ(m_audio->m_played->get_Item(1), data->m_refusalSound) << "the release is refused";
    // Destroying the lock enables the button again and takes its handler off, which the null
    // m_pressed shows.
    lock->OnDestroy();
    EXPECT_TRUE(m_button->m_buttonEnabled);
    EXPECT_EQ(m_button->m_pressed, nullptr);
    EXPECT_EQ(rt::StringToUtf8(rt::Cast<rt::String>(m_button->Activate())), "1");
    m_button->set_Busy(true);
    EXPECT_EQ(m_button->Activate(), nullptr) << "a busy button runs nothing";
    m_button->set_Busy(false);
    EXPECT_EQ(rt::StringToUtf8(rt::Cast<rt::String>(m_button->Activate())), "1");
    GameBehaviour::s_gameData = nullptr;

    // A lock without a button does nothing.
    auto* alone = gametest::Create<ButtonLock>();
    alone->Awake();
    alone->OnDestroy();
    EXPECT_EQ(alone->m_button, nullptr);
}
// A carousel under an orthographic main camera of size 10 on the 960 x 640 screen (a visible width
// of 30, 32 pixels a unit) with item prefabs 2 units wide; instances copy their prefab's sprite size.
class CarouselTest : public MenuComponentTest
{
protected:
    void SetUp() override
    {
        MenuComponentTest::SetUp();
        // Replaces the clone body of the base fixture, and so must run after its SetUp. A prefab
        // with a PageDot gives a dot; another is taken as an item, whose sprite size is copied
        // over because a newly created sprite does not have it.
        gametest::ReplaceBody<Id::Object_Internal_CloneSingle>(
            [](TE::Object* original) -> TE::Object*
            {
                auto* from = rt::Cast<TE::GameObject>(original);
                if (TE::Object::op_Implicit(from->GetComponent<PageDot>()))
                    return gametest::Create<PageDot>()->get_gameObject();
                auto* source = from->GetComponent<ScreenRelativeSprite>();
                auto* copy = gametest::Create<ScreenRelativeSprite>();
                copy->m_cachedWidth = source->m_cachedWidth;
                copy->m_cachedHeight = source->m_cachedHeight;
                g_localScales[gametest::NativeOf(copy->get_gameObject())] = TE::Vector3{0.1f, 0.1f, 1};
                gametest::NativeOf(copy->get_gameObject())->name = "Item(Clone)";
                return copy->get_gameObject();
            });
        gametest::ReplaceBody<Id::Collider_set_enabled>([](TE::Collider* c, int32_t on)
                                                        { g_behaviourOn[gametest::NativeOf(c)] = on != 0; });
        auto* camera = gametest::Create<TE::Camera>();
        // Size 10 makes 20 units of height, so 640 / 20 = 32 pixels a unit and 20 x 960 / 640 = 30
        // units of width.
        gametest::NativeOf(camera)->orthographicSize = 10.0f;
        GameBehaviour::s_mainCamera = camera;
        m_input = gametest::Create<InputLockRegistry>();
        Singleton<InputLockRegistry>::s_instance = m_input;
        gametest::Engine().deltaTime = 0.02f;
    }
    SwipeCarousel* Make(int32_t items, bool wrap = true)
    {
        auto* carousel = gametest::Create<SwipeCarousel>();
        gametest::Place(carousel, "Carousel", nullptr);
        auto* container = gametest::Create<DragScrollList>();
        gametest::Place(container, game::kCarouselContainerName, carousel);
        for (int32_t i = 0; i < items; ++i)
        {
            auto* prefab = gametest::Create<ScreenRelativeSprite>();
            prefab->m_cachedWidth = prefab->m_cachedHeight = 768;
            g_localScales[gametest::NativeOf(prefab->get_gameObject())] = TE::Vector3{0.1f, 0.1f, 1};
            // m_items holds prefabs until Awake, which puts the clones in their place; afterwards
            // the same list gives the items on screen.
            carousel->m_items->Add(prefab->get_gameObject());
        }
        carousel->m_wrap = wrap;
        try
        {
            carousel->Awake();
        }
        catch (const rt::ManagedException& e)
        {
            ADD_FAILURE() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
        }
        return carousel;
    }
    static std::vector<float> Xs(SwipeCarousel* c)
    {
        std::vector<float> out;
        for (int32_t i = 0; i < c->m_items->get_Count(); ++i)
            out.push_back(gametest::NativeOf(c->m_items->get_Item(i))->position.x);
        return out;
    }
    PointerRecord* Pointer() { return m_input->m_targets->get_Item(0); }
    // Describes the pointer for the next Update, which polls the record. The height of 320 lies
    // inside the drag band, whose limits are 64 and 512.
    void Touch(bool down, bool held, bool released, float x)
    {
        PointerRecord* r = Pointer();
        r->wentDown = down;
        r->held = held;
        r->released = released;
        r->position = TE::Vector2{x, 320.0f};
    }
    InputLockRegistry* m_input = nullptr;
};

TEST_F(CarouselTest, TheLayoutFillsTheWidthWithFiveItemsAndWrapsHalfARowBeyond)
{
    // Five items of 2 and four gaps of 5 fill the 30 units, so items stand 7 apart. The limit is
    // half the number of items, rounded up, x 7: 3 x 7 = 21 for five, 1 x 7 for two. An item
    // beyond it is moved by twice the limit: the fifth at 28 goes to 28 - 42 = -14, while 21 is
    // not beyond and stays.
    const struct
    {
        int32_t items;
        float limit;
        std::vector<float> xs;
    } cases[] = {
        {5, 21.0f, {0, 7, 14, 21, -14}},
        {1, 7.0f, {0}},
        {2, 7.0f, {0, 7}},
        {6, 21.0f, {0, 7, 14, 21, -14, -7}},
    };
    for (const auto& c : cases)
    {
        SwipeCarousel* carousel = Make(c.items);
        EXPECT_FLOAT_EQ(carousel->m_spacing, 5.0f);
        EXPECT_FLOAT_EQ(carousel->m_itemWidth, 2.0f);
        EXPECT_FLOAT_EQ(carousel->m_maxX, c.limit) << c.items;
        EXPECT_FLOAT_EQ(carousel->m_minX, -c.limit) << c.items;
        EXPECT_EQ(Xs(carousel), c.xs) << c.items;
        EXPECT_EQ(carousel->m_selected, carousel->m_items->get_Item(0));
        EXPECT_EQ(gametest::NativeOf(carousel->m_items->get_Item(0))->name, "Item(Clone)");
        EXPECT_EQ(TE::Deref(carousel->m_items->get_Item(0))->get_transform()->get_parent(),
                  carousel->m_container->get_transform());
    }
}

TEST_F(CarouselTest, ADragMovesTheRowCancelsThePressAndTheRowSnapsBackToTheCentre)
{
    SwipeCarousel* carousel = Make(5);
    Pointer()->hitObject = carousel->m_items->get_Item(0);
    Touch(true, true, false, 480.0f);
    carousel->Update();
    Touch(false, true, false, 480.0f - 16.0f); // half a unit left
    carousel->Update();
    // 16 pixels over 32 are 0.5 units, and the velocity is the movement of one frame, not of a
    // second.
    EXPECT_FLOAT_EQ(carousel->m_velocity, -0.5f);
    EXPECT_EQ(Xs(carousel), (std::vector<float>{-0.5f, 6.5f, 13.5f, 20.5f, -14.5f}));
    EXPECT_NE(Pointer()->hitObject, nullptr) << "half a unit is still a tap";
    Touch(false, true, false, 480.0f - 48.0f); // 1.5 units from the press
    carousel->Update();
    EXPECT_EQ(Pointer()->hitObject, nullptr) << "a swipe cancels the press on the item";
    EXPECT_EQ(Xs(carousel), (std::vector<float>{-1.5f, 5.5f, 12.5f, 19.5f, -15.5f}));

    // Released: the velocity of the last step coasts on and decays by a tenth each frame.
    Touch(false, false, true, 480.0f - 48.0f);
    carousel->Update();
    EXPECT_TRUE(carousel->m_coasting);
    // The last step was 1 unit, from -0.5 to -1.5, so the row coasts on to -2.5 and the velocity
    // becomes -1 x 0.9.
    EXPECT_NEAR(Xs(carousel)[0], -2.5f, 1e-5);
    EXPECT_NEAR(carousel->m_velocity, -0.9f, 1e-5);
    Touch(false, false, false, 0.0f);
    // 60 frames are enough for the coasting to die down and the snap to end. The snap moves 10 x
    // 0.02 = 0.2 a frame, the same as the distance at which it stops.
    for (int i = 0; i < 60; ++i)
        carousel->Update();
    // Snapping: the item nearest the centre comes within 0.2 at 10 units a second, then stops.
    const float selected = gametest::NativeOf(carousel->m_selected)->position.x;
    EXPECT_LE(std::fabs(selected), 0.2f);
    EXPECT_FALSE(carousel->m_coasting);
    const std::vector<float> rest = Xs(carousel);
    carousel->Update();
    EXPECT_EQ(Xs(carousel), rest) << "at rest";
}

TEST_F(CarouselTest, AnItemPastTheLimitReappearsOnTheOtherSideAndFarItemsShrink)
{
    SwipeCarousel* carousel = Make(5);
    carousel->MoveItems(true, 0.5f);
    // 21.5 is past 21 and yet stays for this move: the wrap is decided from the position before
    // the step. The next move takes it 42 back and then adds the step, 21.5 - 42 + 0.5 = -20.
    EXPECT_EQ(Xs(carousel), (std::vector<float>{0.5f, 7.5f, 14.5f, 21.5f, -13.5f}));
    carousel->MoveItems(true, 0.5f);
    EXPECT_EQ(Xs(carousel), (std::vector<float>{1.0f, 8.0f, 15.0f, 21.5f - 42.0f + 0.5f, -13.0f}));

    auto* collider = static_cast<TE::Collider*>(
        gametest::AddSibling(carousel->m_items->get_Item(3)->GetComponent<ScreenRelativeSprite>(),
                             rt::ClassOf<TE::BoxCollider>()));
    // Positions are written by hand to test distance alone. At 40 the scale is down to 0.5, near
    // the centre it is 1; the collider goes off at 30 and on again at -4.
    gametest::NativeOf(carousel->m_items->get_Item(2))->position.x = 40.0f;
    gametest::NativeOf(carousel->m_items->get_Item(3))->position.x = 30.0f;
    carousel->ScaleItems();
    EXPECT_FLOAT_EQ(g_scales[gametest::NativeOf(carousel->m_items->get_Item(2))], 0.5f);
    EXPECT_FLOAT_EQ(g_scales[gametest::NativeOf(carousel->m_items->get_Item(0))], 1.0f);
    EXPECT_FALSE(g_behaviourOn[gametest::NativeOf(collider)]) << "beyond 20 units: no clicks";
    gametest::NativeOf(carousel->m_items->get_Item(3))->position.x = -4.0f;
    carousel->ScaleItems();
    EXPECT_TRUE(g_behaviourOn[gametest::NativeOf(collider)]);

    // Without wrapping the row stops at its ends.
    SwipeCarousel* fixed = Make(5, false);
    fixed->m_velocity = 1.0f;
    // In a row that does not wrap, items lie side by side up to 28 and the step is refused whole:
    // no item moves and the velocity is set to 0.
    fixed->MoveItems(true, 1.0f);
    EXPECT_EQ(fixed->m_velocity, 0.0f);
    EXPECT_EQ(Xs(fixed), (std::vector<float>{0, 7, 14, 21, 28}));
}

TEST_F(CarouselTest, TheBackKeyReportsAndLeavesForTheFirstScene)
{
    gametest::InstallBuildConfig(R"({"analyticsEnabled":true})");
    // The scene change needs a session and a loader, made anew and woken by hand. The base
    // TearDown does not clear these two singletons or the bundle flag, so the test does it itself
    // further down.
    Singleton<GameSession>::s_instance = nullptr;
    Singleton<SceneLoader>::s_instance = nullptr;
    GameAssetBundleManager::s_isReady = true;
    auto* session = gametest::Create<GameSession>();
    session->Awake();
    auto* loader = gametest::Create<SceneLoader>();
    loader->Awake();
    gametest::Engine().requestedScenes.clear();
    SwipeCarousel* carousel = Make(3);
    carousel->OnEnable();
    InputListenerHub::RaiseEvent2(13);
    EXPECT_TRUE(Recorded(AnalyticsEvents::s_events).empty());
    InputListenerHub::RaiseEvent2(27);
    EXPECT_EQ(Recorded(AnalyticsEvents::s_events), std::vector<std::string>{game::kCarouselBackEvent});
    gametest::StepCoroutines();
    EXPECT_EQ(gametest::Engine().requestedScenes, std::vector<std::string>{game::kSceneMode1});
    carousel->OnDisable();
    InputListenerHub::RaiseEvent2(27);
    EXPECT_EQ(Recorded(AnalyticsEvents::s_events).size(), 1u);
    Singleton<GameSession>::s_instance = nullptr;
    Singleton<SceneLoader>::s_instance = nullptr;
    GameAssetBundleManager::s_isReady = false;

    // Both ends are outside the band: 64 and 512 are a tenth and eight tenths of the 640 pixel
    // height.
    const struct
    {
        float y;
        bool in;
    } band[] = {{64.0f, false}, {64.1f, true}, {511.9f, true}, {512.0f, false}};
    for (const auto& b : band)
        EXPECT_EQ(SwipeCarousel::IsInDragBand(TE::Vector2{0, b.y}), b.in) << b.y;
    // An enabled carousel gives its band to the input hub; a disabled one takes it back.
    EXPECT_FALSE(InputListenerHub::IsInDragBand(TE::Vector2{0, 100.0f}));
    carousel->OnEnable();
    for (const auto& b : band)
        EXPECT_EQ(InputListenerHub::IsInDragBand(TE::Vector2{0, b.y}), b.in) << b.y;
    carousel->OnDisable();
    EXPECT_FALSE(InputListenerHub::IsInDragBand(TE::Vector2{0, 100.0f}));
}
std::map<gametest::NativeObject*, TE::Color> g_colors;

TEST_F(MenuComponentTest, APopTextFadesWithItsTimeAndReturnsHiddenToItsStart)
{
    g_colors.clear();
    gametest::ReplaceBody<Id::TextMesh_INTERNAL_get_color>([](TE::TextMesh* m, TE::Color* c)
                                                           { *c = g_colors[gametest::NativeOf(m)]; });
    gametest::ReplaceBody<Id::TextMesh_INTERNAL_set_color>([](TE::TextMesh* m, TE::Color* c)
                                                           { g_colors[gametest::NativeOf(m)] = *c; });
    gametest::Engine().deltaTime = 0.25f;
    auto* mesh = gametest::Create<TE::TextMesh>();
    // Alpha starts at 0.3 so that Start's write of 1 can be seen; green at 0.5 shows that the rest
    // of the colour is kept.
    g_colors[gametest::NativeOf(mesh)] = TE::Color{1, 0.5f, 0, 0.3f};
    gametest::NativeOf(mesh->get_gameObject())->position = TE::Vector3{2, 3, 0};
    auto* pop = static_cast<FadingPopText*>(gametest::AddSibling(mesh, rt::ClassOf<FadingPopText>()));
    EXPECT_FLOAT_EQ(pop->m_timeLeft, 1.0f);
    pop->Start();
    EXPECT_FLOAT_EQ(g_colors[gametest::NativeOf(mesh)].a, 1.0f);
    EXPECT_FLOAT_EQ(g_colors[gametest::NativeOf(mesh)].g, 0.5f) << "only the alpha changes";
    // Alpha is the time left plus 0.2: after one frame of 0.25 s it is 0.75 + 0.2 = 0.95, after
    // four 0 + 0.2. The fifth frame takes the sum below zero, and the text is hidden and put back
    // to its height of 3.
    const float alphas[] = {0.95f, 0.7f, 0.45f, 0.2f};
    for (float alpha : alphas)
    {
        pop->Update();
        EXPECT_NEAR(g_colors[gametest::NativeOf(mesh)].a, alpha, 1e-5);
    }
    EXPECT_TRUE(gametest::NativeOf(mesh->get_gameObject())->active);
    EXPECT_NEAR(gametest::NativeOf(mesh->get_gameObject())->position.y, 3.5f, 1e-5) << "rises 0.5 a second";
    pop->Update();
    EXPECT_FALSE(gametest::NativeOf(mesh->get_gameObject())->active) << "hidden after 1.2 s";
    EXPECT_FALSE(pop->m_active);
    EXPECT_EQ(gametest::NativeOf(mesh->get_gameObject())->position.y, 3.0f);
    pop->Update();
    EXPECT_FALSE(pop->m_active);

    // Without a text mesh the object hides itself at start.
    auto* bare = gametest::Create<FadingPopText>();
    bare->Start();
    EXPECT_FALSE(gametest::NativeOf(bare->get_gameObject())->active);
    EXPECT_FALSE(bare->m_active);
}
// A selection view on the carousel's screen (a visible width of 30, 32 pixels a unit) with items 2
// units wide and page dots.
class PagedViewTest : public CarouselTest
{
protected:
    PagedSelectionView* MakeView(int32_t items)
    {
        auto* view = gametest::Create<PagedSelectionView>();
        gametest::Place(view, "View", nullptr);
        auto* container = gametest::Create<DragScrollList>();
        gametest::Place(container, game::kPagedContainerName, view);
        for (int32_t i = 0; i < items; ++i)
        {
            auto* prefab = gametest::Create<ScreenRelativeSprite>();
            prefab->m_cachedWidth = prefab->m_cachedHeight = 768;
            g_localScales[gametest::NativeOf(prefab->get_gameObject())] = TE::Vector3{0.1f, 0.1f, 1};
            view->m_items->Add(prefab->get_gameObject());
        }
        // The PageDot on this prefab is what the clone body tests for to make a dot instead of an
        // item.
        view->m_dotPrefab = gametest::Create<PageDot>()->get_gameObject();
        view->m_previousButton = gametest::Create<DragScrollList>()->get_gameObject();
        view->m_nextButton = gametest::Create<DragScrollList>()->get_gameObject();
        try
        {
            view->Awake();
        }
        catch (const rt::ManagedException& e)
        {
            ADD_FAILURE() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
        }
        return view;
    }
    static std::vector<float> Xs(PagedSelectionView* v)
    {
        std::vector<float> out;
        for (int32_t i = 0; i < v->m_items->get_Count(); ++i)
            out.push_back(gametest::NativeOf(v->m_items->get_Item(i))->position.x);
        return out;
    }
    static float ContainerX(PagedSelectionView* v) { return gametest::NativeOf(v->m_container)->position.x; }
};

TEST_F(PagedViewTest, ItemsThatDoNotFitArePagedAndTheLastPageIsCentredOnItsOwn)
{
    // Pages lie 30 units apart, the visible width. Ten items 6.5 apart make pages of 4, 4 and 2;
    // the first four are centred on 0, the last two on 60 at 56.75 and 63.25. A row of one page is
    // centred on 0 and gets no dots.
    const struct
    {
        int32_t items;
        int32_t pages;
        std::vector<float> xs;
    } cases[] = {
        {10, 3, {-9.75f, -3.25f, 3.25f, 9.75f, 20.25f, 26.75f, 33.25f, 39.75f, 56.75f, 63.25f}},
        {3, 1, {-6, 0, 6}},
        {1, 1, {0}},
    };
    for (const auto& c : cases)
    {
        PagedSelectionView* view = MakeView(c.items);
        EXPECT_EQ(view->m_pageCount, c.pages) << c.items;
        EXPECT_EQ(Xs(view), c.xs) << c.items;
        EXPECT_EQ(view->m_dots->get_Count(), c.pages > 1 ? c.pages : 0) << c.items;
        EXPECT_FALSE(gametest::NativeOf(view->m_nextButton)->active) << "no arrows on a device";
    }
}

TEST_F(PagedViewTest, SwipesTurnPagesShortOnesSnapBackAndDragsStayInsideTheRow)
{
    PagedSelectionView* view = MakeView(10);
    ASSERT_EQ(view->m_pageCount, 3);
    // The container may go 14.9375 beyond the outer pages on either side: the last page rests at
    // -60, and -60 - 14.9375 = -74.9375.
    EXPECT_FLOAT_EQ(view->m_maxX, 14.9375f);
    EXPECT_FLOAT_EQ(view->m_minX, -74.9375f);
    EXPECT_TRUE(view->m_dots->get_Item(0)->m_selected);

    // A page turns when the pointer has moved more than 60 pixels: 420 is exactly 60 and snaps
    // back, 419 is 61 and turns. The cases follow on from one another, so the second 419 goes from
    // page 1 to 2, and the full drag to 0 stays on 2, the last page.
    const struct
    {
        float to;     // pointer x of the release, pressed at 480
        int32_t page; // page after the release
    } swipes[] = {{420.0f, 0}, {419.0f, 1}, {419.0f, 2}, {0.0f, 2}, {541.0f, 1}, {540.0f, 1}};
    for (const auto& s : swipes)
    {
        Pointer()->hitObject = view->m_items->get_Item(0);
        Touch(true, true, false, 480.0f);
        view->Update();
        Touch(false, true, false, s.to);
        view->Update();
        EXPECT_GE(ContainerX(view), view->m_minX);
        EXPECT_LE(ContainerX(view), view->m_maxX);
        // The press on the item is dropped beyond 32 pixels, which is 1 unit, so a swipe of 60
        // that turns no page still does not count as a tap.
        EXPECT_EQ(Pointer()->hitObject == nullptr, std::fabs(s.to - 480.0f) > 32.0f) << s.to;
        Touch(false, false, true, s.to);
        view->Update();
        EXPECT_EQ(view->m_currentPage, s.page) << s.to;
        EXPECT_TRUE(view->m_dots->get_Item(s.page)->m_selected);
        Touch(false, false, false, 0.0f);
        for (int i = 0; i < 200; ++i)
            view->Update();
        EXPECT_NEAR(ContainerX(view), -30.0f * static_cast<float>(s.page), 1.0f) << "glides to the page";
        EXPECT_EQ(view->GetPageAtPosition(), s.page);
    }
    // A drag right on the first page stops at the row's end.
    view->GoToPage(0);
    Touch(true, true, false, 100.0f);
    view->Update();
    Touch(false, true, false, 900.0f);
    view->Update();
    EXPECT_FLOAT_EQ(ContainerX(view), view->m_maxX);
}

std::vector<int32_t> g_uiCommands;
void OnUICommand(UICommandEvent event)
{
    g_uiCommands.push_back(event.command);
}

// A screen the player returns to after trying a locked level shows the gating rule's hint once: its
// start clears the pending flag and shows the notice (the UI command, with the progressive unlock off).
TEST_F(PagedViewTest, BothReturnScreensShowThePendingNoticeOnceAtTheirStart)
{
    // The listener goes in once for the whole test and notes each command. The handler is static
    // and is emptied at the end, or later tests would still call it.
    EventManager::AddListener<UICommandEvent>(
        rt::NewDelegate<EventManager::EventHandler<UICommandEvent>, &OnUICommand>());
    struct Case
    {
        const char* screen;
        const char* key;
        bool pending;
        std::vector<int32_t> commands;
    } cases[] = {
        {"paged view", game::kPagedNoticeKey, true, {LevelDataHelper::kHintCommand}},
        {"paged view", game::kPagedNoticeKey, false, {}},
        {"carousel", game::kCarouselNoticeKey, true, {LevelDataHelper::kHintCommand}},
        {"carousel", game::kCarouselNoticeKey, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.screen) + (c.pending ? ", notice pending" : ", none pending"));
        if (c.pending)
            GameProgress::SetBool(S(c.key), true, 1);
        g_uiCommands.clear();
        const bool paged = std::string(c.screen) == "paged view";
        // Two screens are started one after the other on the same progress store: the first clears
        // the flag, so the second must add no command. The key being gone at the end also lets the
        // next case, which sets no flag, count as none pending.
        for (int start = 0; start < 2; ++start)
            if (paged)
                MakeView(3)->Start();
            else
                Make(3)->Start();
        EXPECT_EQ(g_uiCommands, c.commands);
        EXPECT_FALSE(GameProgress::HasKey(S(c.key), 1, nullptr));
    }
    EventManager::ListenerHolder<UICommandEvent>::m_handler = nullptr;
}

TEST_F(PagedViewTest, ThePageIsRememberedAndAScreenChangeGoesBackToTheFirstPage)
{
    PagedSelectionView* view = MakeView(10);
    view->NextPage();
    view->NextPage();
    view->NextPage();
    EXPECT_EQ(view->m_currentPage, 2) << "clamped to the last page";
    for (int i = 0; i < 200; ++i)
        view->Update();
    EXPECT_EQ(UserSettings::GetInt(S(game::kSavedPageSuffix), -1), 2);
    PagedSelectionView* again = MakeView(10);
    EXPECT_EQ(again->m_currentPage, 2);
    EXPECT_FLOAT_EQ(ContainerX(again), -60.0f);

    // The arrows are off on a device: their keys and the hub's axis change nothing.
    again->OnEnable();
    // Enabling subscribes to the hub's axis even with the arrows off; the key and the axis value
    // are then ignored, and OnDisable takes the subscription back.
    ASSERT_NE(InputListenerHub::s_axisEvent, nullptr);
    again->OnKey(276);
    InputListenerHub::RaiseAxis(1.0f);
    EXPECT_EQ(again->m_currentPage, 2);
    again->OnDisable();
    EXPECT_EQ(InputListenerHub::s_axisEvent, nullptr);

    gametest::Engine().screenWidth = 640;
    gametest::Engine().screenHeight = 960;
    again->Update();
    EXPECT_EQ(again->m_currentPage, 0);
    EXPECT_TRUE(PagedSelectionView::IsInSwipeBand(TE::Vector2{0, 500}));
    // 96 is a tenth of the new height of 960, and the lower end is outside the band here as well.
    EXPECT_FALSE(PagedSelectionView::IsInSwipeBand(TE::Vector2{0, 96}));
}
} // namespace
