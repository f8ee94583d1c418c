// The map carousel's spacing rule (items that fit spread up to the largest spacing; a row that does not
// fit switches to 6.5 for good, with the wider side margin and a visible count capped by the level list),
// the scale rule of items by their distance, and the daily-challenge dialog's open flag.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "engine/scripting/api/animation/AnimationCurve.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/liveops/DailyChallenge.h"
#include "game/map/DailyChallengeDialog.h"
#include "game/map/FormattedText.h"
#include "engine/scripting/api/text/Text.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/map/MapCarousel.h"

namespace
{
// Compute works on state its caller keeps: spacing, side margin and visible count go in by pointer
// and may come back changed, so every row of the table starts from its own copies.
TEST(MapCarouselSpacing, ItemsThatFitSpreadUpToTheLargestSpacingAndACrowdedRowSwitchesForGood)
{
    // The first five fields after the name go in; result is the returned spacing, and the last
    // three are what the pointers must hold afterwards. A levels value of -1 sets no cap, while 1
    // cuts the two visible items to one and 5 leaves them at two.
    struct Case
    {
        const char* name;
        float visible;
        int32_t count;
        float maxSpacing;
        int32_t levels;
        float startSpacing;
        float result, spacing, sideMargin;
        int32_t visibleCount;
    } cases[] = {
        // fit = (30 - (0.5 + 0.65 + 0.5) * 2) / 2 = 13.35: held to the largest spacing.
        {"fits, largest 6", 30.0f, 3, 6.0f, -1, 6.0f, 6.0f, 6.0f, 0.65f, 0},
        {"fits, largest 8", 30.0f, 3, 8.0f, -1, 6.0f, 8.0f, 6.0f, 0.65f, 0},
        // fit = (15 - 3.3) / 2 = 5.85 < 6: crowded; (15 - 3 * 2) / 6.5 = 1.38 -> 1 + 1 = 2 visible.
        {"crowded", 15.0f, 3, 6.0f, -1, 6.0f, 6.5f, 6.5f, 2.0f, 2},
        {"crowded, one level", 15.0f, 3, 6.0f, 1, 6.0f, 6.5f, 6.5f, 2.0f, 1},
        {"crowded, more levels than fit", 15.0f, 3, 6.0f, 5, 6.0f, 6.5f, 6.5f, 2.0f, 2},
        // Already switched: a fit of 6.25 now counts as crowded; a fit of 12 gives the largest spacing.
        {"switched, 6.25", 18.5f, 3, 6.0f, -1, 6.5f, 6.5f, 6.5f, 2.0f, 2},
        {"switched, grown", 30.0f, 3, 6.0f, -1, 6.5f, 6.0f, 6.5f, 2.0f, 0},
    };
    for (const Case& c : cases)
    {
        // The margin has to match the starting spacing, since it enters the fit. With 2.0 a width
        // of 18.5 gives (18.5 - (0.5 + 2 + 0.5) * 2) / 2 = 6.25, below 6.5 and so crowded; with
        // 0.65 it would give 7.6 and fit. The exact comparison works because 6.5 has an exact
        // float value.
        float spacing = c.startSpacing, side = c.startSpacing == 6.5f ? 2.0f : 0.65f;
        int32_t visible = 0;
        const float result =
            MapCarouselSpacing::Compute(c.visible, c.count, 1.0f, 0.5f, c.maxSpacing, c.levels, &spacing, &side, &visible);
        // The returned and the stored spacing are checked apart because they can differ: "fits,
        // largest 8" returns 8 and leaves 6 stored, and "switched, grown" returns 6 while the
        // stored value stays at 6.5.
        EXPECT_FLOAT_EQ(result, c.result) << c.name;
        EXPECT_FLOAT_EQ(spacing, c.spacing) << c.name;
        EXPECT_FLOAT_EQ(side, c.sideMargin) << c.name;
        EXPECT_EQ(visible, c.visibleCount) << c.name;
    }
}

// The calls share one set of state, so their order counts: those that must leave the spacing at 6
// come first, and the crowded one, which switches the row, comes last.
TEST(MapCarouselSpacing, OneItemAndDegenerateWidthsGiveTheLargestSpacing)
{
    float spacing = 6.0f, side = 0.65f;
    int32_t visible = 0;
    // One item: the fit divides by zero (infinite, or NaN for a zero numerator).
    EXPECT_FLOAT_EQ(MapCarouselSpacing::Compute(30.0f, 1, 1.0f, 0.5f, 6.0f, -1, &spacing, &side, &visible), 6.0f);
    EXPECT_FLOAT_EQ(MapCarouselSpacing::Compute(3.3f, 1, 1.0f, 0.5f, 6.0f, -1, &spacing, &side, &visible), 6.0f);
    // Neither one-item call may set off the lasting switch to 6.5, or the NaN case below would
    // start from a row that has already switched.
    EXPECT_FLOAT_EQ(spacing, 6.0f);
    // A NaN width (a zero-height screen) also keeps the row as it is.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FLOAT_EQ(MapCarouselSpacing::Compute(nan, 4, 1.0f, 0.5f, 6.0f, -1, &spacing, &side, &visible), 6.0f);
    // A huge crowded row: the visible count saturates instead of overflowing.
    EXPECT_FLOAT_EQ(MapCarouselSpacing::Compute(-1e30f, 4, 1.0f, 0.5f, 6.0f, -1, &spacing, &side, &visible), 6.5f);
    // The quotient, about -1.5e29, is held at INT32_MIN before the usual one is added, hence
    // INT32_MIN + 1. A plain cast of a float outside the int range is undefined in C++.
    EXPECT_EQ(visible, INT32_MIN + 1);
}

// Normalised is linear between its bounds, (30 - 0) / (60 - 0) = 0.5. ScaleAt then limits its
// input to 0..1 and turns NaN into 0, so a bad distance yields the smallest scale and not a NaN
// one.
TEST(MapCarouselScale, DistanceMapsThroughTheCurveAndTouchesNeedNearlyFullSize)
{
    EXPECT_FLOAT_EQ(MapCarouselSpacing::Normalised(30.0f, 0.0f, 60.0f), 0.5f);
    EXPECT_FLOAT_EQ(MapCarouselSpacing::Normalised(0.0f, 0.0f, 60.0f), 0.0f) << "the centred item, default curve: 0";
    EXPECT_FLOAT_EQ(MapCarouselSpacing::ScaleAt(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_FLOAT_EQ(MapCarouselSpacing::ScaleAt(1.7f), 1.0f);
    EXPECT_FLOAT_EQ(MapCarouselSpacing::ScaleAt(-0.2f), 0.0f);
    // The two neighbouring values pin the touch threshold from both sides: 0.979 must fall short
    // of it and 0.98 must reach it.
    EXPECT_LT(MapCarouselSpacing::ScaleAt(0.979f), MapCarouselSpacing::kTouchScale);
    EXPECT_GE(MapCarouselSpacing::ScaleAt(0.98f), MapCarouselSpacing::kTouchScale);
}

// The delegates take plain functions as template arguments, which can't capture the fixture, so
// the results go to globals that SetUp empties.
std::vector<int32_t> g_codes;
void RecordCode(ObjectCodeEvent event)
{
    g_codes.push_back(event.code);
}
// A count and not a flag, so that a close handler run twice shows up.
int g_closed = 0;
void CountClosed()
{
    ++g_closed;
}

// The dialog with a daily set of three entries on (episode, level) (0, 3), (1, 14), (2, 30); the session
// the selection reads.
class DailyChallengeDialogTest : public testing::Test
{
protected:
    // The engine is reset before anything is created, and the statics are cleared with it because
    // they would otherwise carry objects or listeners over from an earlier test.
    void SetUp() override
    {
        gametest::ResetEngine();
        g_codes.clear();
        g_closed = 0;
        DailyChallengeDialog::s_isOpen = false;
        DailyChallengeDialog::s_instance = nullptr;
        // The hub's list, event and count are cleared together so they agree; IsTop can then be
        // true only through a listener this test has added.
        InputListenerHub::s_listeners = nullptr;
        InputListenerHub::s_event2 = nullptr;
        InputListenerHub::s_listenerCount = 0;
        // Handlers registered earlier are set aside, so that RecordCode alone hears the codes;
        // TearDown puts them back.
        m_codes = std::exchange(EventManager::ListenerHolder<ObjectCodeEvent>::m_handler, nullptr);
        EventManager::AddListener<ObjectCodeEvent>(rt::NewDelegate<EventManager::EventHandler<ObjectCodeEvent>, &RecordCode>());
        m_daily = gametest::Create<DailyChallenge>();
        // Set by hand because SelectChallenge ignores every slot while the set is not initialized.
        m_daily->m_initialized = true;
        m_daily->m_challenges = rt::NewArray<ChallengeInfo>(3);
        const int32_t levels[3][2] = {{0, 3}, {1, 14}, {2, 30}};
        for (int32_t i = 0; i < 3; ++i)
        {
            ChallengeInfo& entry = m_daily->m_challenges->Data()[i];
            entry = ChallengeInfo::Make(rt::StringNew("E0L0"), 0, i);
            // Written after Make, so the pairs from the table hold whatever Make derived from the
            // "E0L0" name shared by all three entries.
            entry.episodeIndex = levels[i][0];
            entry.levelIndex = levels[i][1];
        }
        Singleton<DailyChallenge>::s_instance = m_daily;
        m_session = gametest::Create<GameSession>();
        // The dialog finds the run's session, not the scene's global controller (the touch camera).
        Singleton<GameSession>::s_instance = m_session;
        m_dialog = gametest::Create<DailyChallengeDialog>();
        m_dialog->Awake();
    }
    // OnDestroy runs first, while the engine and the singletons still exist; the engine is reset
    // last, when no static set here points into it any more.
    void TearDown() override
    {
        m_dialog->OnDestroy(); // leaves the scene-loaded event
        // Assigning the saved handler replaces the whole chain, which also drops RecordCode.
        EventManager::ListenerHolder<ObjectCodeEvent>::m_handler = m_codes;
        Singleton<GameSession>::s_instance = nullptr;
        Singleton<DailyChallenge>::s_instance = nullptr;
        DailyChallengeDialog::s_instance = nullptr;
        InputListenerHub::s_listeners = nullptr;
        InputListenerHub::s_event2 = nullptr;
        InputListenerHub::s_listenerCount = 0;
        gametest::ResetEngine();
    }
    // Flips the object's flag first and then calls the matching message by hand, so the handler
    // already sees the new active state.
    void Activate(bool active)
    {
        m_dialog->get_gameObject()->SetActive(active);
        if (active)
            m_dialog->OnEnable();
        else
            m_dialog->OnDisable();
    }
    EventManager::EventHandler<ObjectCodeEvent>* m_codes = nullptr;
    DailyChallenge* m_daily = nullptr;
    GameSession* m_session = nullptr;
    DailyChallengeDialog* m_dialog = nullptr;
};

TEST_F(DailyChallengeDialogTest, OpenExactlyWhileActiveAndTheBackKeyCloses)
{
    EXPECT_EQ(DailyChallengeDialog::get_Instance(), m_dialog);
    Activate(true);
    EXPECT_TRUE(DailyChallengeDialog::get_IsOpen());
    EXPECT_TRUE(InputListenerHub::IsTop(m_dialog));
    m_dialog->Open(rt::NewDelegate<ModalPanel::ClosedHandler, &CountClosed>());
    // Both codes reach the dialog through the hub, but only 27 counts as the back key. Closing on
    // it runs the handler and deactivates the object.
    InputListenerHub::RaiseEvent2(13);
    EXPECT_EQ(g_closed, 0) << "another key is ignored";
    InputListenerHub::RaiseEvent2(27);
    EXPECT_EQ(g_closed, 1);
    EXPECT_FALSE(m_dialog->get_gameObject()->get_activeSelf());
    m_dialog->OnDisable(); // the engine's message on deactivation
    EXPECT_FALSE(DailyChallengeDialog::get_IsOpen());
    EXPECT_FALSE(InputListenerHub::IsTop(m_dialog));
    // The dialog has left the hub by now, so this key no longer reaches it. The direct Close that
    // follows does run, and finds the handler already cleared.
    InputListenerHub::RaiseEvent2(27);
    m_dialog->Close();
    EXPECT_EQ(g_closed, 1) << "the close handler runs once and is cleared";
    // The list covers the whole test: one 62 and one 63, with nothing added by the second back key
    // or the extra Close.
    EXPECT_EQ(g_codes, std::vector<int32_t>({62, 63}));
}

TEST_F(DailyChallengeDialogTest, SelectingTheRunningChallengeClosesWithoutALoad)
{
    // Mode 4 together with episode 1 and level 14, the pair of slot 1, makes the session count as
    // already running that challenge.
    m_session->m_mode = 4;
    m_session->m_episodeIndex = 1;
    m_session->m_levelIndex = 14;
    Activate(true);
    m_dialog->Open(rt::NewDelegate<ModalPanel::ClosedHandler, &CountClosed>());
    // Emptied after the dialog is open, so that any scene request found below comes from
    // SelectChallenge.
    gametest::Engine().requestedScenes.clear();
    m_dialog->SelectChallenge(1);
    EXPECT_EQ(g_closed, 1);
    EXPECT_FALSE(m_dialog->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(gametest::Engine().requestedScenes.empty());
    // Nothing may stay pending for a load that never comes, or a later scene change could act on
    // it.
    EXPECT_EQ(m_dialog->m_afterLoad, nullptr);
    EXPECT_EQ(m_dialog->m_challengeRun, nullptr);
}

// With three entries the valid slots are 0 to 2, so -1 and 3 test the nearest values outside. The
// dialog must stay active, unlike after selecting the running challenge, which closes it.
TEST_F(DailyChallengeDialogTest, SlotsOutOfRangeOrAnUnreadySetDoNothing)
{
    Activate(true);
    for (int32_t slot : {-1, 3, 1000})
        m_dialog->SelectChallenge(slot);
    // Slot 0 is in range, so only the cleared flag can make this call do nothing.
    m_daily->m_initialized = false;
    m_dialog->SelectChallenge(0);
    EXPECT_TRUE(m_dialog->get_gameObject()->get_activeSelf());
    EXPECT_EQ(m_dialog->m_afterLoad, nullptr);
    EXPECT_EQ(m_dialog->m_challengeRun, nullptr);
}

// The last text set on each mesh, by its native object; RecordTexts fills it in place of the
// engine.
std::map<void*, std::string> g_texts;
int g_provided = 0;
rt::String* Provide()
{
    ++g_provided;
    return rt::StringNew("3:07");
}

TEST(FormattedText, TheFirstTextIsTheFormatFilledAtOnceOnRefreshAndOnLanguageChangesUntilDisposed)
{
    gametest::ResetEngine();
    // Language listeners other tests left behind belong to objects of an engine gone with the reset.
    EventManager::ListenerHolder<LanguageChangedEvent>::m_handler = nullptr;
    g_texts.clear();
    g_provided = 0;
    using TorvoEngine::icall::Id;
    // Has to come before the first set_text, or the format would not be recorded and the wrapper
    // could not read it back.
    gametest::RecordTexts(g_texts, gametest::TextKey::Mesh, "");
    auto* mesh = gametest::Create<TorvoEngine::TextMesh>();
    mesh->set_text(rt::StringNew("Next in {0}"));
    // The wrapper takes its format from the text the mesh holds at this moment, so the text with
    // {0} must already be set.
    auto* text = rt::NewObject<FormattedText>(mesh);
    EXPECT_EQ(g_texts[gametest::NativeOf(mesh)], "Next in {0}") << "no provider yet";
    text->set_Provider(rt::NewDelegate<TextProvider, &Provide>());
    EXPECT_EQ(g_texts[gametest::NativeOf(mesh)], "Next in 3:07");
    EventManager::Send<LanguageChangedEvent>(LanguageChangedEvent{rt::StringNew("de")});
    // One call came from setting the provider and one from the language change.
    EXPECT_EQ(g_provided, 2);
    // Disposing only ends the listening: the explicit Refresh further down still asks the provider
    // and fills the text.
    text->Dispose();
    EventManager::Send<LanguageChangedEvent>(LanguageChangedEvent{rt::StringNew("fr")});
    EXPECT_EQ(g_provided, 2) << "disposed: no longer listening";
    text->Refresh();
    EXPECT_EQ(g_texts[gametest::NativeOf(mesh)], "Next in 3:07") << "the format is kept, not the filled text";
    gametest::ResetEngine();
    gametest::PutBackBodies();
}

// Each call compares with the pair left by the one before and remembers its own. The steps are a
// new pair, the same again, a change of minutes alone and a change of hours alone.
TEST_F(DailyChallengeDialogTest, TheCountdownChangesOnlyWithItsHoursOrMinutes)
{
    EXPECT_TRUE(m_dialog->HasTimeChanged(2, 5));
    EXPECT_FALSE(m_dialog->HasTimeChanged(2, 5));
    EXPECT_TRUE(m_dialog->HasTimeChanged(2, 4));
    EXPECT_TRUE(m_dialog->HasTimeChanged(1, 4));
}
TEST(DailyChallengeDialogSelection, PagesOfLevelsAndCheckedEpisodeScenes)
{
    // A page holds 15 levels and pages count from 1, so the page is level / 15 + 1: level 14 gives
    // 1, 15 gives 2 and 30 gives 3.
    struct Case
    {
        int32_t level, page;
    } cases[] = {{0, 1}, {14, 1}, {15, 2}, {29, 2}, {30, 3}, {44, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(DailyChallengeDialog::PageOfLevel(c.level), c.page) << c.level;
    gametest::ResetEngine();
    gametest::LogLines().clear();
    // Scene names count from 1 and indexes from 0, so index 5, the last one accepted, gives
    // "Episode6". It must log nothing, since the two lines counted below belong to 6 and -1.
    EXPECT_EQ(rt::StringToUtf8(DailyChallengeDialog::EpisodeSceneName(5)), "Episode6");
    EXPECT_EQ(DailyChallengeDialog::EpisodeSceneName(6), nullptr);
    EXPECT_EQ(DailyChallengeDialog::EpisodeSceneName(-1), nullptr);
    EXPECT_EQ(gametest::LogLines().size(), 2u) << "one line for each index out of range";
    gametest::ResetEngine();
}
} // namespace

// The dialog's shop button: nothing unless the build offers the shop; on the map the carousel and the
// dialog give way to the shop's screen and come back when it closes (at once, as here, without a shop
// screen in the scene); in a level only the dialog does.
namespace daily_dialog_shop_tests
{
// Every SetActive call in order, repeats included, because the test checks the sequence and not
// just the final state.
std::vector<std::pair<TorvoEngine::GameObject*, bool>> g_switches;

TEST(DailyChallengeDialogShop, TheShopButtonOpensTheShopOnlyWhenTheBuildOffersItAndTheMapComesBack)
{
    namespace TE = TorvoEngine;
    gametest::ResetEngine();
    gametest::FreshProgressFolder();
    // The carousel's scale curve needs no engine curve here.
    gametest::ReplaceBody<TE::icall::Id::AnimationCurve_Init>([](TE::AnimationCurve*, rt::Array<TE::Keyframe>*) {});
    gametest::ReplaceBody<TE::icall::Id::AnimationCurve_Cleanup>([](TE::AnimationCurve*) {});
    // Records the call and still writes the native flag, so code that reads the active state sees
    // the switch.
    gametest::ReplaceBody<TE::icall::Id::GameObject_SetActive>(
        [](TE::GameObject* g, bool active)
        {
            g_switches.emplace_back(g, active);
            gametest::NativeOf(g)->active = active;
        });
    g_switches.clear();
    DailyChallengeDialog::s_instance = nullptr;
    auto* dialog = gametest::Create<DailyChallengeDialog>();
    auto* carousel = gametest::Create<MapCarousel>();
    // Registered by hand, as the dialog reaches the carousel through this static.
    MapCarousel::s_instance = carousel;
    TE::GameObject* d = dialog->get_gameObject();
    TE::GameObject* c = carousel->get_gameObject();
    using Switches = std::vector<std::pair<TE::GameObject*, bool>>;
    gametest::InstallBuildConfig(R"({"option07": false})");
    dialog->OpenShop();
    EXPECT_TRUE(g_switches.empty());
    gametest::InstallBuildConfig(R"({"option07": true})");
    dialog->OpenShop();
    // All four switches come from the one OpenShop call, because the shop counts as closed at
    // once: carousel and dialog go off, then return in the same order.
    EXPECT_EQ(g_switches, (Switches{{c, false}, {d, false}, {c, true}, {d, true}}));
    // In a level the carousel stays as it is.
    g_switches.clear();
    auto* level = gametest::Create<LevelManager>();
    // A level controller is what marks being in a level. The carousel is still registered, so this
    // alone keeps it from being switched.
    GameBehaviour::s_levelController = level;
    dialog->OpenShop();
    EXPECT_EQ(g_switches, (Switches{{d, false}, {d, true}}));
    // The statics are cleared by hand so that no later test finds objects belonging to the engine
    // reset below.
    GameBehaviour::s_levelController = nullptr;
    MapCarousel::s_instance = nullptr;
    Singleton<BuildConfig>::s_instance = nullptr;
    DailyChallengeDialog::s_instance = nullptr;
    gametest::PutBackBodies();
    gametest::ResetEngine();
}
} // namespace daily_dialog_shop_tests
