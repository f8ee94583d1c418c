// The start-up sequence on the game's test engine: splashes one after the other with their times, the
// last one kept, a missing one logged and skipped; the bounded waits for the bundles and the backend
// synchronisation counted in fixed steps; the start from the services' ready event; the overlay's state
// keys and texts by progress.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameProgress.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/services/BackendSyncComponent.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/ScreenServices.h"
#include "game/vehicle/screens/StartupSequence.h"

namespace startup_sequence_tests
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

// Drives the start-up coroutines by hand and checks what they yield, log and leave in shared
// state. No frame loop runs: a test calls MoveNext itself, so a yield counts as one frame and no
// real time passes. The bundle manager, services manager and progress store are reached through
// static fields, which SetUp puts into a known state before it creates the sequence and TearDown
// clears again, so that no test sees another's handlers or flags. The log is emptied in SetUp as
// well, because several tests compare the sequence's lines as a complete list. The boot loader
// test at the end needs none of this and uses no fixture.
class Startup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A quarter of a second is exact in binary floating point, so a five-second limit is
        // reached after exactly 5 / 0.25 = 20 steps and the tests can compare frame counts for
        // equality.
        gametest::ReplaceBody<Id::Time_get_fixedDeltaTime>([] { return 0.25f; });
        // The replacement clone carries over the name and nothing else, so a test that needs a
        // splash's components on the copy has to extend this body.
        gametest::ReplaceBody<Id::Object_Internal_CloneSingle>(
            [](TE::Object* original) -> TE::Object* {
                return rt::NewObject<TE::GameObject>(
                    rt::StringNew(gametest::NativeOf(original)->name.c_str()));
            });
        m_dir = gametest::FreshProgressFolder();
        GameProgress::s_store = rt::NewObject<SecureKeyValueStore>(
            rt::StringNew((m_dir / "p.dat").string().c_str()), false, rt::StringNew("k"));
        // Bundles count as ready by default, so a test meets the bundle wait only when it clears
        // this flag itself.
        GameAssetBundleManager::s_isReady = true;
        GameAssetBundleManager::s_isBusy = false;
        // Handlers another test's objects left behind (the test engine runs no OnDestroy at its reset).
        OnlineServicesManager::s_servicesReady = nullptr;
        OnlineServicesManager::s_servicesFailed = nullptr;
        gametest::LogLines().clear();
        m_sequence = gametest::Create<StartupSequence>();
    }
    void TearDown() override
    {
        GameAssetBundleManager::s_isReady = false;
        GameAssetBundleManager::s_isBusy = false;
        OnlineServicesManager::s_servicesReady = nullptr;
        OnlineServicesManager::s_servicesFailed = nullptr;
        OnlineServicesManager::s_isStarted = false;
        GameProgress::s_store = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
        // The error_code overload reports a failed delete here instead of throwing, so a leftover
        // folder cannot fail a test.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    void AddSplash(const char* name, float seconds)
    {
        auto* entry = rt::NewObject<SplashEntry>();
        // A null name still adds an entry, only without a prefab. It therefore keeps its place in
        // the list, and the log can name it by its index.
        entry->m_prefab = name == nullptr ? nullptr : rt::NewObject<TE::GameObject>(rt::StringNew(name));
        entry->m_duration = seconds;
        m_sequence->m_screens->Add(entry);
    }
    // The frames the routine takes to end (its yields), at most `limit`.
    static int FramesToEnd(rt::IEnumerator* routine, int limit = 1000)
    {
        int frames = 0;
        // The limit keeps a routine that never ends from hanging the test program. MoveNext comes
        // first in the condition, so at the limit the routine has been advanced once more than the
        // number returned.
        while (routine->MoveNext() && frames < limit)
            ++frames;
        return frames;
    }
    static std::vector<std::string> StartupLines()
    {
        std::vector<std::string> lines;
        for (const std::string& line : gametest::LogLines())
            if (line.rfind("StartupSequence: ", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    std::filesystem::path m_dir;
    StartupSequence* m_sequence = nullptr;
};

TEST_F(Startup, SplashesShowInOrderForTheirTimesAndTheLastStays)
{
    AddSplash("StudioSplash", 1.5f);
    AddSplash(nullptr, 3.0f);
    AddSplash("TitleSplash", 2.0f);
    rt::IEnumerator* splashes = m_sequence->ShowSplashes();
    std::vector<float> waits;
    // The durations are read from the yielded objects and not waited for. The cast also requires
    // each yield here to be a WaitForSeconds.
    while (splashes->MoveNext())
        waits.push_back(rt::Cast<TE::WaitForSeconds>(splashes->get_Current())->seconds);
    EXPECT_EQ(waits, (std::vector<float>{1.5f, 2.0f})) << "the missing one is not waited for";
    // The index in the log counts from 0, so the second entry added is splash 1.
    EXPECT_EQ(StartupLines(), (std::vector<std::string>{"StartupSequence: splash 'StudioSplash' for 1.5 s",
                                                        "StartupSequence: splash 1 is missing, skipped",
                                                        "StartupSequence: splash 'TitleSplash' for 2 s"}));
}

TEST_F(Startup, TheWaitsGiveUpAfterFiveSecondsOfFixedStepsAndResetABusySynchronisation)
{
    auto* sync = gametest::Create<BackendSyncComponent>();
    const struct
    {
        const char* name;
        bool bundlesReady;
        int32_t syncState;
        // The total includes the one frame the splash step yields even with an empty list. A wait
        // that runs out gives 1 + 20 = 21, and a start with nothing to wait for gives 1.
        int frames;
        int32_t stateAfter;
    } cases[] = {
        {"everything ready: straight on", true, 0, 1, 0},
        {"bundles never ready: 20 steps of 0.25 after the splashes' frame", false, 0, 21, 0},
        {"a synchronisation that stays busy is reset", true, 1, 21, 0},
        {"another state is left alone", true, 2, 1, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameAssetBundleManager::s_isReady = c.bundlesReady;
        sync->set_State(c.syncState);
        // Each case needs its own sequence and routine, while the synchronisation component is
        // shared and gets its state set anew above.
        auto* sequence = gametest::Create<StartupSequence>();
        EXPECT_EQ(FramesToEnd(sequence->MainSequence()), c.frames);
        EXPECT_EQ(sync->get_State(), c.stateAfter);
    }
}

TEST_F(Startup, ASynchronisationThatEndsInTimeIsLeftAlone)
{
    auto* sync = gametest::Create<BackendSyncComponent>();
    sync->set_State(1);
    rt::IEnumerator* main = m_sequence->MainSequence();
    // Ten yields are the splash frame and nine waiting steps, about 2.25 s, well inside the limit
    // of five seconds. The routine is thus still waiting when the state changes.
    for (int frame = 0; frame < 10; ++frame)
        ASSERT_TRUE(main->MoveNext());
    sync->set_State(0);
    EXPECT_FALSE(main->MoveNext());
    // The comparison covers the whole list, so an extra line about a wait given up would fail it
    // too.
    EXPECT_EQ(StartupLines(),
              (std::vector<std::string>{"StartupSequence: start-up done",
                                        "StartupSequence: no session to load the first scene"}));
}

// The holder's services step turns automatic saving back on once, and it is no new maker session: the
// session-replaced notification (which ends the game backend's login) is not raised.
int g_sessionStarts = 0;
// The delegate takes its function as a template argument and carries no state of its own, so the
// count lives in a global that the test sets to zero first.
void CountSessionStart()
{
    ++g_sessionStarts;
}

TEST_F(Startup, TheGameStateHolderStartsTheServicesOnceAfterTheSplashes)
{
    g_sessionStarts = 0;
    GameStateAccess::s_instance = nullptr;
    OnlineServicesManager::s_sessionStarting = nullptr;
    OnlineServicesManager::add_SessionStarting(rt::NewDelegate<ServicesNotification, &CountSessionStart>());
    GameProgress::s_autoSaveEnabled = false;
    EXPECT_EQ(FramesToEnd(m_sequence->MainSequence()), 1) << "no holder: the step is skipped";
    EXPECT_FALSE(GameProgress::s_autoSaveEnabled);

    auto* holder = gametest::Create<GameStateAccess>();
    holder->Awake();
    FramesToEnd(gametest::Create<StartupSequence>()->MainSequence());
    EXPECT_TRUE(GameProgress::s_autoSaveEnabled);
    EXPECT_TRUE(holder->m_servicesStarted);
    // Cleared by hand so that a second start of the services would show up as the flag turning
    // true again.
    GameProgress::s_autoSaveEnabled = false;
    FramesToEnd(gametest::Create<StartupSequence>()->MainSequence());
    EXPECT_FALSE(GameProgress::s_autoSaveEnabled) << "the holder starts them once";
    EXPECT_EQ(g_sessionStarts, 0) << "no new maker session";
    // Called directly because the engine's reset does not run it.
    holder->OnDestroy();
    OnlineServicesManager::s_sessionStarting = nullptr;
}

TEST_F(Startup, TheMainSequenceWaitsForTheServicesFirstAnswer)
{
    OnlineServicesManager::s_isStarted = false;
    rt::IEnumerator* start = m_sequence->Start();
    EXPECT_TRUE(start->MoveNext()) << "the download overlay first";
    // The routine ends here instead of polling. What follows depends on the two handlers it has
    // left on the services manager, which NotifyReady triggers below.
    EXPECT_FALSE(start->MoveNext());
    EXPECT_NE(OnlineServicesManager::s_servicesReady, nullptr);
    EXPECT_TRUE(TE::Object::op_Implicit(m_sequence->m_serviceHost));
    OnlineServicesManager::NotifyReady();
    EXPECT_EQ(OnlineServicesManager::s_servicesReady, nullptr) << "both handlers leave";
    EXPECT_EQ(OnlineServicesManager::s_servicesFailed, nullptr);
    EXPECT_EQ(StartupLines().front(), "StartupSequence: services ready");
}

TEST_F(Startup, ServicesUpBeforeTheSequenceAreReportedReadyAndItGoesOnAtOnce)
{
    OnlineServicesManager::s_isStarted = true;
    rt::IEnumerator* start = m_sequence->Start();
    EXPECT_TRUE(start->MoveNext()) << "the download overlay first";
    EXPECT_FALSE(start->MoveNext());
    EXPECT_EQ(OnlineServicesManager::s_servicesReady, nullptr) << "nothing to wait for";
    // Calling front() on an empty vector is undefined, so the test stops here if nothing was
    // logged.
    ASSERT_FALSE(StartupLines().empty());
    EXPECT_EQ(StartupLines().front(), "StartupSequence: services ready");
    OnlineServicesManager::s_isStarted = false;
}

TEST_F(Startup, TheOverlayShowsTheFirstKeyBelowOnePercentThenTheShare)
{
    const struct
    {
        double progress, total;
        int32_t first, second;
        const char* key;
        // The text puts the second number before the slash and the first after it, then the share
        // once it reaches one percent: 50 of 200 with 2 and 4 gives " 4/2 25%", while 0.009 of 1
        // is 0.9 % and shows no percentage.
        const char* text;
    } cases[] = {
        {0.0, 1.0, 0, 3, StartupSequence::kStateChecking, " 3/0"},
        {0.009, 1.0, 1, 3, StartupSequence::kStateChecking, " 3/1"},
        {0.01, 1.0, 1, 3, StartupSequence::kStateDownloading, " 3/1 1%"},
        {50.0, 200.0, 2, 4, StartupSequence::kStateDownloading, " 4/2 25%"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.progress);
        auto* info = rt::NewObject<BundleProgressInfo>();
        // The field names do not match the table's: m_number2 holds the progress and m_number1 the
        // amount it is divided by, while m_total and m_current hold the first and second number of
        // the text.
        info->m_number2 = c.progress;
        info->m_number1 = c.total;
        info->m_total = c.first;
        info->m_current = c.second;
        EXPECT_EQ(rt::StringToUtf8(StartupSequence::StateKeyFor(info)), c.key);
        EXPECT_EQ(rt::StringToUtf8(StartupSequence::ProgressTextFor(info)), c.text);
        m_sequence->ShowProgress(info);
        EXPECT_EQ(rt::StringToUtf8(m_sequence->m_stateText), c.key);
    }
}
} // namespace startup_sequence_tests

namespace startup_sequence_tests
{
TEST(BootLoaderChoice, TheStartPrefabFollowsTheBuildOptionsLanguageAndPlatform)
{
    const struct
    {
        bool option8, option10;
        const char* text3;
        const char* language;
        int32_t platform;
        // With option8 off and option10 on, platforms 0, 1 and 4 give 3 and platform 2 gives 1.
        // With both off the result is 2.
        int32_t chosen;
    } cases[] = {
        {true, false, "regional-a", "zh", 0, 0},
        {true, false, "regional-b", "en", 0, 1},
        {true, true, "", "zh", 3, 0},
        {false, false, "", "zh", 0, 2},
        {false, true, "", "en", 0, 3},
        {false, true, "", "en", 1, 3},
        {false, true, "", "en", 4, 3},
        {false, true, "", "en", 2, 1},
    };
    for (const auto& c : cases)
    {
        // to_string turns a bool into 0 or 1, so the first row is traced as "10zh0". The third
        // text is not part of the trace, yet each row still gets a different one.
        SCOPED_TRACE(std::to_string(c.option8) + std::to_string(c.option10) + c.language +
                     std::to_string(c.platform));
        EXPECT_EQ(BootLoader::ChooseStartPrefab(c.option8, c.option10, rt::StringNew(c.text3),
                                                rt::StringNew(c.language), c.platform),
                  c.chosen);
    }
}
} // namespace startup_sequence_tests
