// The level's analytics reports and vehicle achievements: every report's event and parameters with
// analytics on, nothing with it off; the play command's reports on its way through the command
// table; the first-play event once per level; the power-up that came off the vehicle; the vehicle
// achievements against their thresholds; the one-time dessert achievement.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/core/ProgressKeys.h"
#include "game/core/Singleton.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/EpisodeRecord.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelReportTexts.h"
#include "game/level/LevelStates.h"
#include "game/level/ScreenHost.h"
#include "game/level/hud/LevelHudPanel.h"
#include "game/liveops/Dessert.h"
#include "game/render/level/LevelReference.h"
#include "game/services/AnalyticsEvents.h"
#include "game/ui/GameData.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/tests/AchievementSetup.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/level/DefaultLevelMode.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/Runtime.h"

namespace level_report_tests
{
using namespace TorvoEngine;

// Converts through c_str, so a text holding a zero character would be cut there. A new string is
// asked for on every call, so tests that compare entries by pointer must keep the result, as the
// feature panel test does with its two entries.
rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

// A null string becomes the visible text <null>, so a missing key or value shows up in the
// compared event text as a mismatch and cannot pass for an empty string.
std::string Utf8(rt::String* s)
{
    return s != nullptr ? rt::StringToUtf8(s) : std::string("<null>");
}

// The recorded events as "name(key=value,...)", the keys sorted.
std::vector<std::string> Events()
{
    // Reads the log without clearing it. A test that wants only the events of its next step must
    // set AnalyticsEvents::s_events to null first.
    std::vector<std::string> out;
    for (int32_t i = 0; i < AnalyticsEvents::Events()->get_Count(); ++i)
    {
        AnalyticsRecord* record = AnalyticsEvents::Events()->get_Item(i);
        std::vector<std::string> pairs;
        // An event without a parameter map reads the same as one with an empty map: both give
        // "name()", as in "milestone_stars_10()".
        if (record->m_parameters != nullptr)
            for (auto entry : *record->m_parameters)
                pairs.push_back(Utf8(entry.Key) + "=" + Utf8(entry.Value));
        // Sorting makes the text independent of the order in which the map hands out its entries.
        // Expected strings must therefore list their keys alphabetically: mode before test_group
        // before time.
        std::sort(pairs.begin(), pairs.end());
        std::string text = Utf8(record->m_name) + "(";
        for (size_t p = 0; p < pairs.size(); ++p)
            text += (p > 0 ? "," : "") + pairs[p];
        out.push_back(text + ")");
    }
    return out;
}

// Each test gets one level with a mode, a vehicle, a build screen and a screen host wired
// together, plus fresh progress. Much of what the reports read is static (singletons, the event
// log, the shared parameters, the completion flag), so SetUp and TearDown both reset it to keep
// tests independent of their order.
class LevelReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine and the progress folder are reset before any object is created, so everything
        // made below belongs to the fresh state.
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        gametest::ReplaceBody<TorvoEngine::icall::Id::Application_get_isPlaying>([]() -> bool
                                                                                 { return true; });
        GameTime::s_isPaused = false;
        SetAnalytics(true);
        AnalyticsEvents::s_events = nullptr;
        AnalyticsEvents::s_sharedParameters = nullptr;
        LevelManager::s_completionReported = false;
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
        m_session = gametest::Create<GameSession>();
        // The mode identifier is derived from the session, so these fields must be set before
        // m_mode is read from it a few lines down.
        m_session->m_mode = 4;
        m_session->m_levelKind = 3;
        m_session->m_setALevelName = S("L1");
        m_session->m_currentLevelName = S("L1");
        Singleton<GameSession>::s_instance = m_session;
        // Expected texts use the identifier the session itself returns, so they check that a
        // report carries it and do not depend on its wording.
        m_mode = Utf8(m_session->GetModeIdentifier());
        m_level = gametest::Create<LevelManager>();
        m_gameMode = rt::NewObject<DefaultLevelMode>();
        m_level->m_gameMode = m_gameMode;
        // Initializing the mode already sends a level summary while analytics is on. That is one
        // reason the event log is cleared again at the end of SetUp.
        m_gameMode->Initialize(m_level);
        // The vehicle being built: a driver and two frames, edited four times on the build screen.
        m_vehicle = gametest::Create<Contraption>();
        for (int32_t type : {10, 5, 5})
            m_vehicle->AddPart(Part(type, {}));
        m_gameMode->set_ContraptionProto(m_vehicle);
        m_build = gametest::Create<BuildModeController>();
        // Shows up as edits=4 in the run event, next to parts=3 from the three parts added above.
        m_build->m_changeCount = 4;
        m_level->m_buildModeController = m_build;
        // Shows up as time=12.5 in the time reports; the value is exact in binary, so its text
        // form has no rounding tail.
        m_level->set_TimerValue(12.5f);
        m_host = gametest::Create<ScreenHost>();
        // The offer reports look up item names by these codes. In the expected events the code is
        // 43 plus the counter's index: the glue report reads index 1 and offers item44, the core
        // attachment report reads index 4 and offers item47.
        for (int32_t code = 43; code <= 47; ++code)
            m_host->m_itemNames->set_Item(code, S("item" + std::to_string(code)));
        Singleton<ScreenHost>::s_instance = m_host;
        // Distinct stored counts for counters A to E.
        for (int32_t which = 0; which < 5; ++which)
            GameProgress::SetCounter(which, 2 + which * 2);
        // Drops whatever the setup itself reported, so a test's first event is one it caused.
        AnalyticsEvents::s_events = nullptr;
    }
    void TearDown() override
    {
        // The mode is shut down first, while the session, the screen host and the progress object
        // it was set up with are still in place. The engine reset and the return of the replaced
        // engine functions come last.
        m_gameMode->Shutdown();
        Singleton<GameSession>::s_instance = nullptr;
        Singleton<ScreenHost>::s_instance = nullptr;
        gametest::RemoveAchievements();
        Singleton<BuildConfig>::s_instance = nullptr;
        AnalyticsEvents::s_events = nullptr;
        AnalyticsEvents::s_sharedParameters = nullptr;
        LevelManager::s_completionReported = false;
        m_progress->OnDestroy();
        GameTime::s_isPaused = false;
        gametest::ResetEngine();
        gametest::PutBackBodies();
    }
    // Installs a whole new build config and does not change one flag, so any other option set
    // earlier must be given again. It can be called in the middle of a test to switch reporting.
    static void SetAnalytics(bool on)
    {
        gametest::InstallBuildConfig(on ? R"({"appVersion":"1.4.0","analyticsEnabled":true})"
                                        : R"({"appVersion":"1.4.0","analyticsEnabled":false})");
    }
    // The feature list is created even when there are no tags, so code that walks a part's
    // features finds an empty list and not null.
    static BasePart* Part(int32_t type, std::vector<const char*> tags)
    {
        auto* part = gametest::Create<BasePart>();
        part->m_partType = type;
        part->m_features = rt::NewObject<rt::List<rt::String*>>();
        for (const char* tag : tags)
            part->m_features->Add(S(tag));
        return part;
    }
    static gametest::AchievementSetup UseAchievements() { return gametest::InstallAchievements(); }
    // Turns a managed exception into a test failure naming its class and message. FAIL returns
    // only from this function, and a fatal assertion inside the step leaves only the step's
    // lambda, so the test body goes on after the call in both cases.
    template <class F> static void Checked(F step)
    {
        try
        {
            step();
        }
        catch (const rt::ManagedException& e)
        {
            FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
        }
    }

    GameProgress* m_progress = nullptr;
    GameSession* m_session = nullptr;
    LevelManager* m_level = nullptr;
    DefaultLevelMode* m_gameMode = nullptr;
    Contraption* m_vehicle = nullptr;
    BuildModeController* m_build = nullptr;
    ScreenHost* m_host = nullptr;
    std::string m_mode;
};

// Every case runs twice against the same level, first with analytics on, where the full event list
// must match in order, then with it off, where the list must be empty.
TEST_F(LevelReports, EachReportSendsItsEventWithAnalyticsOnAndNothingWithItOff)
{
    const std::string mode = m_mode;
    // Taken from the vehicle itself, so the run case checks that the event carries this summary
    // without fixing its wording.
    const std::string summary = Utf8(m_vehicle->GetSummaryText());
    const std::string stars = std::to_string(GameProgress::GetTotalStars());
    // Builds the offer event that follows each power-up use. Only the item and the kind vary
    // between the cases: single_item with the host's item name, or special_bundle for the special
    // offer.
    auto offer = [&](const std::string& item, const char* kind)
    {
        return "item_offer(action=shown,item=" + item + ",kind=" + kind + ",mode=" + mode +
               ",placement=level,store=in_game)";
    };
    struct Case
    {
        const char* name;
        std::function<void(LevelManager*)> report;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"summary",
         [](LevelManager* l) { l->ReportLevelSummary(); },
         {"level_summary(edition=standard,mode=" + mode + ",progress=unrated,total_stars=" + stars + ")"}},
        {"run start",
         [](LevelManager* l) { l->ReportRunStart(); },
         {"level_first_play(mode=" + mode + ")",
          "level_run(edits=4,mode=" + mode + ",parts=3,vehicle=" + summary + ")"}},
        {"event", [](LevelManager* l) { l->ReportEvent(S("custom"), S("given")); }, {"custom(mode=given)"}},
        {"event with time",
         [](LevelManager* l) { l->ReportEventWithTime(S("timed"), S("given")); },
         {"timed(mode=given,time=12.5)"}},
        {"event with value",
         [](LevelManager*) { LevelManager::ReportEventWithValue(S("valued"), S("given"), S("k"), S("v")); },
         {"valued(k=v,mode=given)"}},
        {"part count",
         [](LevelManager* l) { l->ReportPartCount(); },
         {"level_part_count(mode=" + mode + ",parts=3)"}},
        {"time", [](LevelManager* l) { l->ReportTime(); }, {"level_time(mode=" + mode + ",time=12.5)"}},
        {"time A with one shared value present",
         [](LevelManager* l)
         {
             // Of the two shared values only test_group may reach the event; the unrelated one
             // must stay out. That shows the report picks known keys and does not copy the whole
             // shared map.
             AnalyticsEvents::s_sharedParameters = rt::NewObject<AnalyticsParameters>();
             AnalyticsEvents::s_sharedParameters->set_Item(S("test_group"), S("g7"));
             AnalyticsEvents::s_sharedParameters->set_Item(S("unrelated"), S("x"));
             l->ReportTimeA();
         },
         {"level_time_a(mode=" + mode + ",test_group=g7,time=12.5)"}},
        {"time B", [](LevelManager* l) { l->ReportTimeB(); }, {"level_time_b(mode=" + mode + ",time=12.5)"}},
        {"time C", [](LevelManager* l) { l->ReportTimeC(); }, {"level_time_c(mode=" + mode + ",time=12.5)"}},
        {"glue",
         [](LevelManager* l) { l->ReportCounter1Use(); },
         {"power_up_glue(count=4,mode=" + mode + ",progress=unrated)", offer("item44", "single_item")}},
        {"core component",
         [](LevelManager* l) { l->ReportCounter2Use(); },
         {"power_up_core_component(count=6,mode=" + mode + ",progress=unrated)",
          offer("item45", "single_item")}},
        {"boost",
         [](LevelManager* l) { l->ReportCounter3Use(); },
         {"power_up_boost(count=8,mode=" + mode + ",progress=unrated)", offer("item46", "single_item")}},
        {"core attachment",
         [](LevelManager* l) { l->ReportCounter5Use(); },
         {"power_up_core_attachment(count=10,mode=" + mode + ",progress=unrated)",
          offer("item47", "single_item")}},
        {"counter A, item offer",
         [](LevelManager* l) { l->ReportCounter4Use(false); },
         {"counter_a_use(count=2,mode=" + mode + ",progress=unrated)", offer("item43", "single_item")}},
        {"counter A, special offer",
         [](LevelManager* l) { l->ReportCounter4Use(true); },
         {"counter_a_use(count=2,mode=" + mode + ",progress=unrated)",
          offer("special_offer", "special_bundle")}},
        {"item offer without the screen host",
         [](LevelManager*)
         {
             // An offer needs the host to name its item, so without one nothing is sent even with
             // analytics on. The loop puts the host back before the next case.
             Singleton<ScreenHost>::s_instance = nullptr;
             LevelManager::ReportItemOffer(44);
         },
         {}},
    };
    for (bool on : {true, false})
        for (const Case& c : cases)
        {
            // Each pass starts from the same state, because cases leave things behind: time A
            // leaves shared parameters, the last case removes the screen host and the run start
            // stores its first-play mark.
            SetAnalytics(on);
            AnalyticsEvents::s_events = nullptr;
            AnalyticsEvents::s_sharedParameters = nullptr;
            Singleton<ScreenHost>::s_instance = m_host;
            // Without this the mark stored in the pass with analytics on would still be there in
            // the second pass, and the missing first-play event would no longer prove that the
            // analytics switch holds it back.
            GameProgress::DeleteKey(S(std::string(game::kFirstPlayPrefix) + "L1"), 1);
            Checked([&] { c.report(m_level); });
            EXPECT_EQ(Events(), on ? c.events : std::vector<std::string>{})
                << c.name << (on ? " with analytics on" : " with analytics off");
        }
}

TEST_F(LevelReports, EveryEventGetsAParameterMapOfItsOwn)
{
    m_level->ReportTime();
    m_level->ReportTime();
    ASSERT_EQ(AnalyticsEvents::Events()->get_Count(), 2);
    // Compares the map pointers, not their contents. Both events read the same as text, but with
    // one shared map a later report could overwrite the values of an event already recorded.
    EXPECT_NE(AnalyticsEvents::Events()->get_Item(0)->m_parameters,
              AnalyticsEvents::Events()->get_Item(1)->m_parameters);
}

TEST_F(LevelReports, TheFirstPlayEventGoesOutOnlyTheFirstTimeALevelIsPlayed)
{
    m_level->ReportRunStart();
    m_level->ReportRunStart();
    // Only the current level name changes, while m_setALevelName stays L1. The second first-play
    // event therefore shows that the mark is kept per current level name.
    m_session->m_currentLevelName = S("L2");
    m_level->ReportRunStart();
    std::vector<std::string> firstPlays;
    for (const std::string& e : Events())
        if (e.rfind("level_first_play", 0) == 0)
            firstPlays.push_back(e);
    EXPECT_EQ(firstPlays.size(), 2u) << "once for L1 and once for L2";
    // Three run starts send three run events, and two of them, the first on L1 and the one on L2,
    // add a first-play event: 3 + 2 = 5.
    EXPECT_EQ(Events().size(), 5u) << "every run start sends its run event";
    EXPECT_EQ(GameProgress::GetInt(S(std::string(game::kFirstPlayPrefix) + "L1"), 0, 1, nullptr), 1);
}

TEST_F(LevelReports, ThePlayCommandReportsTheRunStartAndTheVehicleAchievementsOnItsWay)
{
    // The running copy: a vehicle of the source's class with the source's power-ups.
    gametest::ReplaceBody<TorvoEngine::icall::Id::Object_Internal_CloneSingle>(
        [](Object* original) -> Object*
        {
            auto* source = rt::As<GameObject>(original);
            Contraption* vehicle = source != nullptr ? source->GetComponent<Contraption>() : nullptr;
            if (vehicle == nullptr)
                return nullptr;
            auto* copy = gametest::Create<Contraption>();
            // The copy gets a Rigidbody beside it, and the three Rigidbody setters replaced below
            // do nothing, so the run can start without a physics engine behind it.
            gametest::AddSibling(copy, rt::ClassOf<Rigidbody>());
            copy->m_coreComponentEnabled = vehicle->m_coreComponentEnabled;
            return copy->get_gameObject();
        });
    gametest::ReplaceBody<TorvoEngine::icall::Id::Rigidbody_set_isKinematic>([](Rigidbody*, int32_t) {});
    gametest::ReplaceBody<TorvoEngine::icall::Id::Rigidbody_set_useGravity>([](Rigidbody*, int32_t) {});
    gametest::ReplaceBody<TorvoEngine::icall::Id::Rigidbody_set_interpolation>(
        [](Rigidbody*, RigidbodyInterpolation) {});
    m_vehicle->m_coreComponentEnabled = true;
    const gametest::AchievementSetup achievements = UseAchievements();
    // The vehicle has exactly three parts, so a threshold of 3 is just met and the progress must
    // read 100.
    achievements.Define(game::kPartCountAchievement, 3);
    Checked(
        [&]
        {
            m_level->SetGameState(LevelState::Building);
            // Cleared after entering the building state and before the command, so the indexes
            // below count only what the command reports.
            AnalyticsEvents::s_events = nullptr;
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::Play});
        });
    EXPECT_EQ(m_level->get_GameState(), LevelState::Running);
    const std::vector<std::string> events = Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], "level_first_play(mode=" + m_mode + ")");
    // Only the beginning is compared, as the vehicle summary that ends the event is not what this
    // test is about.
    EXPECT_EQ(events[1].rfind("level_run(edits=4,mode=" + m_mode + ",parts=3,", 0), 0u) << events[1];
    EXPECT_EQ(achievements.Progress(game::kPartCountAchievement), 100.0);
    // The run takes the core component off the vehicle being built: its use is reported.
    ASSERT_EQ(events.size(), 4u);
    // The count is 6 because the core component reads the counter at index 2, which SetUp stored
    // as 2 + 2 * 2. Its offer follows at once, naming item45.
    EXPECT_EQ(events[2], "power_up_core_component(count=6,mode=" + m_mode + ",progress=unrated)");
    EXPECT_EQ(events[3].rfind("item_offer(action=shown,item=item45,", 0), 0u) << events[3];

    // From a pause the command resumes: no run starts, the achievements are asked again.
    achievements.backend->Clear();
    m_level->set_GameState(LevelState::RunPaused);
    AnalyticsEvents::s_events = nullptr;
    Checked([&] { EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::Play}); });
    EXPECT_EQ(Events(), std::vector<std::string>{});
    EXPECT_EQ(achievements.Progress(game::kPartCountAchievement), 100.0);
}

// Follows three steps of a level through the command table and the completion call, clearing the
// log between them so each step's own events can be compared.
TEST_F(LevelReports, TheClearAndHintCommandsAndTheCompletionReport)
{
    m_level->set_GameState(LevelState::Building);
    Checked([&] { EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::ClearVehicle}); });
    ASSERT_FALSE(Events().empty());
    // Three parts in the event prove the order: if the clear ran first, the count would no longer
    // be 3. Only the first event is checked, so further events after it are allowed.
    EXPECT_EQ(Events()[0], "level_part_count(mode=" + m_mode + ",parts=3)") << "counted before the clear";

    AnalyticsEvents::s_events = nullptr;
    Checked([&] { EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::ShowHint}); });
    EXPECT_EQ(Events(), std::vector<std::string>{"level_hint(mode=" + m_mode + ")"});

    AnalyticsEvents::s_events = nullptr;
    m_level->set_GameState(LevelState::Running);
    Checked([&] { m_level->CompleteLevel(); });
    // The whole list is compared, so the completion sends the time and nothing else here. With
    // enough stars a milestone event follows it, as the milestone test further down shows.
    EXPECT_EQ(Events(), std::vector<std::string>{"level_time(mode=" + m_mode + ",time=12.5)"});
}

TEST_F(LevelReports, TheModeReportsTheLevelSummaryWhenItIsSetUp)
{
    // A second mode on the same level, because the summary sent by the fixture's own mode was
    // cleared from the log in SetUp. It is shut down here, since TearDown only knows the fixture's
    // mode.
    auto* mode = rt::NewObject<DefaultLevelMode>();
    Checked([&] { mode->Initialize(m_level); });
    mode->Shutdown();
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].rfind("level_summary(", 0), 0u) << Events()[0];
}

// The call is not told which power-up was taken; the report follows from the flags still set on
// the vehicle.
TEST_F(LevelReports, APowerUpTakenOffTheVehicleIsReportedAsTheOneStillOn)
{
    struct Case
    {
        bool component, attachment;
        const char* event; // null: none
    };
    // With both flags on, only the core component is reported, so it is asked before the
    // attachment. With both off nothing is sent, though the taken count still rises by one.
    const Case cases[] = {{true, true, "power_up_core_component"},
                          {false, true, "power_up_core_attachment"},
                          {false, false, nullptr}};
    for (const Case& c : cases)
    {
        AnalyticsEvents::s_events = nullptr;
        m_vehicle->m_coreComponentEnabled = c.component;
        m_vehicle->m_coreAttachmentEnabled = c.attachment;
        // The level is shared by all three cases, so the count is compared with its value just
        // before the call and not with a fixed number.
        const int32_t taken = m_level->m_powerUpTakenCount;
        Checked([&] { m_level->NotePowerUpTaken(); });
        EXPECT_EQ(m_level->m_powerUpTakenCount, taken + 1);
        const std::vector<std::string> events = Events();
        if (c.event == nullptr)
            EXPECT_TRUE(events.empty());
        else
        {
            ASSERT_EQ(events.size(), 2u) << "the use and its offer report";
            EXPECT_EQ(events[0].rfind(c.event, 0), 0u) << events[0];
        }
    }
    m_vehicle->m_coreComponentEnabled = m_vehicle->m_coreAttachmentEnabled = false;
    AnalyticsEvents::s_events = nullptr;
    m_level->NoteGluedPart();
    m_level->NotePowerOutput();
    // Each note sends its use followed by its offer, which puts the glue use at index 0 and the
    // boost use at index 2.
    ASSERT_EQ(Events().size(), 4u);
    EXPECT_EQ(Events()[0].rfind("power_up_glue(", 0), 0u);
    EXPECT_EQ(Events()[2].rfind("power_up_boost(", 0), 0u);
}

TEST_F(LevelReports, VehicleAchievementsAgainstTheirThresholds)
{
    // Four parts: two kinds carry the wheel tag (one of them twice), one also the engine tag; no part
    // carries the wing tag.
    Contraption* vehicle = gametest::Create<Contraption>();
    vehicle->AddPart(Part(1, {"Wheel"}));
    vehicle->AddPart(Part(1, {"Wheel"}));
    vehicle->AddPart(Part(2, {"Wheel", "Engine"}));
    vehicle->AddPart(Part(3, {}));
    // Replaces the fixture's vehicle of three parts, so the part count seen by the achievements is
    // 4.
    m_gameMode->set_ContraptionProto(vehicle);
    struct Case
    {
        const char* achievement;
        int32_t threshold;
        bool reported;
    };
    // Reaching the threshold is enough: four parts report at 4 but not at 5. Kinds are distinct
    // part types with a tag, so the wheel tag on types 1, 1 and 2 counts as 2. An empty category
    // would meet a threshold of 0 by arithmetic alone, which is why that row is needed.
    const Case cases[] = {
        {game::kPartCountAchievement, 4, true},
        {game::kPartCountAchievement, 5, false},
        {"achievement_wheel_kinds", 2, true},
        {"achievement_wheel_kinds", 3, false}, // three wheel parts, but only two kinds
        {"achievement_engine_kinds", 1, true},
        {"achievement_wing_kinds", 0, false}, // an empty category is not reported
    };
    for (const Case& c : cases)
    {
        // Installed anew for each case, so reports and definitions of an earlier row do not count
        // in this one.
        const gametest::AchievementSetup achievements = UseAchievements();
        achievements.Define(c.achievement, c.threshold);
        Checked([&] { m_level->ReportVehicleAchievements(); });
        EXPECT_EQ(achievements.Reports(c.achievement), c.reported ? 1 : 0) << c.achievement << " at " << c.threshold;
    }
    gametest::RemoveAchievements();
    Checked([&] { m_level->ReportVehicleAchievements(); }); // without the manager: nothing
}

TEST_F(LevelReports, ACollectedDessertIsReportedAndItsAchievementOnlyOnce)
{
    const gametest::AchievementSetup achievements = UseAchievements();
    achievements.Define(game::kDessertAchievement, 1);
    auto* dessert = gametest::Create<Dessert>();
    dessert->m_dessertName = S("cake");
    // Calls the handler directly. The dessert's name becomes the item in the event, and each call
    // adds one to the stock the achievement is measured by.
    Checked([&] { m_level->OnDessertCollected(DessertCollectedEvent{dessert}); });
    EXPECT_EQ(Events(), std::vector<std::string>{"item_gained(count=1,item=cake,source=dessert)"});
    EXPECT_FALSE(LevelManager::s_completionReported) << "one in stock is not above the threshold of 1";
    // Two in stock is above the threshold of 1, so now the achievement is reported. Unlike the
    // part count, which reports on reaching its threshold, this one must exceed it.
    Checked([&] { m_level->OnDessertCollected(DessertCollectedEvent{dessert}); });
    // The flag is static, so it outlives the level object and blocks the third collection from
    // reporting again. SetUp and TearDown reset it for the other tests.
    EXPECT_TRUE(LevelManager::s_completionReported);
    EXPECT_EQ(achievements.Progress(game::kDessertAchievement), 100.0);
    Checked([&] { m_level->OnDessertCollected(DessertCollectedEvent{dessert}); });
    EXPECT_EQ(achievements.Reports(game::kDessertAchievement), 1) << "reported once per app run";
}

// The milestones go out in order, each once per device when the player's stars reach its count, and
// the completed level reports them.
TEST_F(LevelReports, EachMilestoneIsReportedOnceWhenItsStarsAreReached)
{
    // Stars count towards the total only through levels the game data knows, so one episode with
    // one level is set up and its stars are stored under the E1 key below.
    auto* data = gametest::Create<GameData>();
    auto* episode = gametest::Create<EpisodeRecord>();
    episode->m_levels = rt::NewObject<rt::List<LevelReference*>>();
    episode->m_levels->Add(rt::NewObject<LevelReference>(S("Assets/Levels/E1_level.prefab")));
    data->m_episodes->Add(episode);
    m_session->m_gameData = data;
    // The progress object first woke in SetUp, before the session had any game data. Waking it
    // again lets it start with the episode in place.
    m_progress->OnDestroy();
    m_progress->Awake();
    // The rows depend on their order, since the marks for milestones already sent stay stored.
    // Nine stars fall short of 10; ten with analytics off send nothing and do not use the
    // milestone up, so the next row still gets it, once. The jump to 120 passes 50 and 100
    // together and sends both in ascending order without repeating 10.
    const struct
    {
        int32_t stars;
        bool analytics;
        std::vector<std::string> events;
    } cases[] = {
        {9, true, {}},
        {10, false, {}},
        {10, true, {"milestone_stars_10()"}},
        {10, true, {}},
        {120, true, {"milestone_stars_50()", "milestone_stars_100()"}},
    };
    for (const auto& c : cases)
    {
        SetAnalytics(c.analytics);
        GameProgress::SetInt(S(std::string("E1") + game::kStarsSuffix), c.stars, 1);
        AnalyticsEvents::s_events = nullptr;
        Checked([&] { m_level->ReportMilestones(); });
        EXPECT_EQ(Events(), c.events) << c.stars << " stars" << (c.analytics ? "" : ", analytics off");
    }

    // A fresh device: the completion reports the milestone after the level's time.
    for (int32_t which = 0; which < LevelMilestones::kCount; ++which)
        GameProgress::DeleteKey(S(game::kSeenPrefix + Utf8(LevelMilestones::GetName(which))), 1);
    // The stars go back from 120 to 10 so that only the first milestone is due. With the marks
    // deleted, 120 would send all three.
    GameProgress::SetInt(S(std::string("E1") + game::kStarsSuffix), 10, 1);
    AnalyticsEvents::s_events = nullptr;
    m_level->set_GameState(LevelState::Running);
    Checked([&] { m_level->CompleteLevel(); });
    ASSERT_EQ(Events().size(), 2u);
    EXPECT_EQ(Events()[1], "milestone_stars_10()");
}

// A feature panel opened over the level (build option 7) remembers the HUD widget's entry, hides the
// in-game menu until the panel closes, and the next building phase gives the widget that entry back.
TEST_F(LevelReports, AFeaturePanelKeepsTheWidgetsEntryUntilBuildingRestoresIt)
{
    auto* menu = gametest::Create<InGameMenu>();
    menu->m_hudPanel = gametest::Create<LevelHudPanel>();
    auto* widget = gametest::Create<FeatureWidget>();
    menu->m_hudPanel->m_featureWidget = widget;
    m_level->m_inGameMenu = menu;
    // Any managed object can be the widget's entry. Two different strings are enough, because the
    // checks compare pointers.
    rt::Object* first = S("first");
    rt::Object* second = S("second");
    widget->set_CurrentEntry(first);
    Checked(
        [&]
        {
            m_level->OpenFeaturePanel(S("shop"));
            EXPECT_EQ(m_host->get_PanelKey(), nullptr) << "without build option 7";
            EXPECT_TRUE(menu->get_gameObject()->get_activeSelf());

            // This replaces the whole config, so analyticsEnabled has to be repeated beside the
            // new option.
            gametest::InstallBuildConfig(R"({"appVersion":"1.4.0","analyticsEnabled":true,"option07":true})");
            m_level->OpenFeaturePanel(S("shop"));
            EXPECT_EQ(Utf8(m_host->get_PanelKey()), "shop");
            EXPECT_EQ(m_level->m_shownPanel, first);
            EXPECT_FALSE(menu->get_gameObject()->get_activeSelf());
            widget->set_CurrentEntry(second); // the panel moves the widget on
            m_host->ClosePanel();
            EXPECT_TRUE(menu->get_gameObject()->get_activeSelf());
            // Closing the panel brings back the menu only; the widget keeps the entry it was moved
            // to until building starts.
            EXPECT_EQ(widget->get_CurrentEntry(), second);

            m_gameMode->ResolveState(LevelState::Running, LevelState::Building);
            EXPECT_EQ(widget->get_CurrentEntry(), first);
            widget->set_CurrentEntry(second);
            // The first return to building used up the saved entry. A second one must leave the
            // widget alone, or it would overwrite an entry chosen since.
            m_gameMode->ResolveState(LevelState::Running, LevelState::Building);
            EXPECT_EQ(widget->get_CurrentEntry(), second) << "restored once";
        });
}
} // namespace level_report_tests
