// The application controller on the headless back end: launch and first activation, the display-link
// frame loop driving the player loop, resign and activate reaching scripts in order, and quitting.
#include "platform/appkit/testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Classes/ContextGLES.h"
#include "Classes/DeferredEvents.h"
#include "Classes/GameCenter.h"
#include "Classes/LifeCycleListener.h"
#include "Classes/Notifications.h"
#include "Classes/OSVersion.h"
#include "Classes/PlayerEntryPoints.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/ScreenOrientation.h"
#include "Classes/ShellSystemBindings.h"
#include "Classes/SplashScreen.h"
#include "Classes/Torvo/AdViews.h"
#include "Classes/Torvo/WebViewController.h"
#include "Classes/TorvoAppController.h"
#include "Classes/TorvoMain.h"
#include "Classes/TorvoView.h"
#include "Classes/VideoPlayback.h"
#include "engine/objects/ApplicationPause.h"
#include "engine/objects/GameManager.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/interfaces/TimeManager.h"
#include "platform/appkit/AVKit.h"
#include "platform/appkit/AVPlayer.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Facts.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/GestureRecognizers.h"
#include "platform/appkit/MediaPlayer.h"
#include "platform/appkit/Notifications.h"
#include "platform/appkit/Presenter.h"
#include "platform/gamekit/GameCenterView.h"
#include "platform/gamekit/GameKit.h"
#include <fstream>

namespace
{
// What the hooks report, in call order. Tests compare the whole list, and most of those that start
// the engine clear it afterwards so that the start-up entries do not get in the way.
std::vector<std::string> g_Events;
std::string g_DataFolder;
// The media time at the start of each player loop, stored by hook 1 so that the fixed-step test
// can replay the same frames on a second time manager.
std::vector<double> g_FrameTimes;
int g_Frames = 0;
int g_FixedSteps = 0;
// The frame count at which hook 22 asks the player to quit. The default of -1 is never met, as
// g_Frames counts up from 0.
int g_QuitAtFrame = -1;

// Ties the time manager to the same media clock that hook 1 uses to stamp the frames; the replay
// in the fixed-step test depends on the two agreeing.
class PlatformClock : public RealTimeClock
{
public:
    double GetTimeSinceStartup() override { return ak::CurrentMediaTime(); }
};

// Answers the time last written to m_Now, which lets a test walk a time manager through recorded
// moments without any real time passing.
class ReplayClock : public RealTimeClock
{
public:
    double GetTimeSinceStartup() override { return m_Now; }
    double m_Now = 0.0;
};

// Both settings objects count as loaded because SetUp creates them directly instead of reading
// them from the player's data.
class LoadedServices : public ApplicationLifecycleServices
{
public:
    bool IsBuildSettingsLoaded() override { return true; }
    bool IsPlayerSettingsLoaded() override { return true; }
};
LoadedServices g_Lifecycle;

// Turns a flag into an entry that is easy to compare: Record("pause", true) adds "pause 1".
void Record(const char* what, bool value)
{
    g_Events.push_back(std::string(what) + (value ? " 1" : " 0"));
}

// Runs the real controller on a headless back end, with recording hooks in place of the engine and
// real manager objects in the context slots. Nearly everything SetUp installs is process-wide, so
// TearDown has to take it out again or the next test would start with this one's hooks and
// pointers.
class AppControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Folder.empty());
        // Defaults go to the scratch folder, so a test neither reads nor changes the defaults of
        // the account it runs under.
        ak::UserDefaults::SetStandardPathForTests(m_Folder + "/torvo.defaults");
        ak::Application::Shared().ResetForTests();
        ak::RunLoop::Main().ResetForTests();
        ak::NotificationCenter::Default().RemoveAllObservers();
        // The back end is owned by the application layer from the next line on. The raw pointer
        // only drives it, and is valid until RemoveBackend in TearDown or until an entry installs
        // another one.
        backend = new ak::HeadlessBackend();
        ak::InstallBackend(std::unique_ptr<ak::Backend>(backend));
        backend->Activate();

        ResetTorvoAppControllerForTests();
        ResetDeferredEventsForTests();
        ResetPlayerEntryPointsForTests();
        ResetPlayerPauseForTests();
        SetApplicationLifecycleServices(&g_Lifecycle);
        // The version flags are global, so the old ones are kept for TearDown. With 10.3 the
        // controller leaves its input pump off, which the default frame rate test checks.
        m_SavedFlags = GetOSVersionFlags();
        SetOSVersionFlagsForTests(ComputeOSVersionFlags("10.3"));

        g_Events.clear();
        g_FrameTimes.clear();
        g_Frames = 0;
        g_FixedSteps = 0;
        g_QuitAtFrame = -1;

        // Each start-up hook records its step and answers true, so that start-up moves on to the
        // next one with no engine behind it. A hook answering false would stand for a failed step.
        PlayerEngineHooks hooks;
        hooks.initEngineNoGraphics = [](const char* dataFolder, const char*)
        {
            g_Events.push_back("init no graphics");
            g_DataFolder = dataFolder;
            return true;
        };
        hooks.createGfxDevice = []
        {
            g_Events.push_back("gfx device");
            return true;
        };
        hooks.initEngineGraphics = []
        {
            g_Events.push_back("init graphics");
            return true;
        };
        hooks.loadFirstScene = []
        {
            g_Events.push_back("first scene");
            return true;
        };
        hooks.playerStop = [](bool forced) { Record("stop", forced); };
        hooks.broadcastFocus = [](bool focused) { Record("focus", focused); };
        hooks.broadcastPause = [](bool paused) { Record("pause", paused); };
        hooks.exitProcess = [](int code) { g_Events.push_back("exit " + std::to_string(code)); };
        SetPlayerEngineHooks(hooks);
        DeferredEventScriptCalls calls;
        // Deferred pauses are recorded with the same text as the immediate ones above, so a test
        // sees one ordered list whichever way a pause message reaches the scripts.
        calls.broadcastPause = [](bool paused) { Record("pause", paused); };
        SetDeferredEventScriptCalls(calls);
        RenderingAPIProbes probes;
        // The probe agrees to any context without making one, so choosing a rendering API works on
        // a machine with no graphics.
        probes.createGLESContext = [](int32_t) { return true; };
        SetRenderingAPIProbes(probes);

        ClearPlayerLoopHooksForTests();
        PlayerLoopServices services;
        services.isBatchMode = [] { return false; };
        SetPlayerLoopServices(services);
        // Hook 1 stamps the start of a loop, hook 9 counts fixed steps and hook 22 counts frames,
        // so a loop that broke off between them would show up as different totals.
        SetPlayerLoopHook(1, [] { g_FrameTimes.push_back(ak::CurrentMediaTime()); });
        SetPlayerLoopHook(9, [] { ++g_FixedSteps; });
        SetPlayerLoopHook(22,
                          []
                          {
                              ++g_Frames;
                              // The test is for equality, so the quit is requested in one frame
                              // only, and from inside that frame, as a script would do it.
                              if (g_Frames == g_QuitAtFrame)
                                  GetInputManagerPtr()->QuitApplication();
                          });

        time = CreateObjectOfClass<TimeManager>();
        time->SetClock(&clock);
        time->ResetTime(true);
        // Read right after the reset, so that the fixed-step test can start its reference manager
        // from the same moment as this one.
        m_StartTime = ak::CurrentMediaTime();
        SetManagerPtrInContext(kTimeManager, time);
        input = CreateObjectOfClass<InputManager>();
        SetManagerPtrInContext(kInputManager, input);
        build = CreateObjectOfClass<BuildSettings>();
        SetManagerPtrInContext(kBuildSettings, build);
        settings = CreateObjectOfClass<PlayerSettings>();
        // With 0, losing activity pauses the player, which most resign tests rely on; the test of
        // other background behaviour changes it to 2, where only the focus is taken.
        settings->iosAppInBackgroundBehavior = 0;
        SetManagerPtrInContext(kPlayerSettings, settings);

        controller = std::make_shared<TorvoAppController>();
    }
    void TearDown() override
    {
        // The controller goes first, while the back end, the hooks and the managers it was built
        // on are still in place.
        controller.reset();
        ak::Application::Shared().ResetForTests();
        ak::RunLoop::Main().ResetForTests();
        ak::NotificationCenter::Default().RemoveAllObservers();
        ak::RemoveBackend();
        // The slots are emptied before the managers are deleted, so a lookup through the context
        // cannot return a deleted object.
        for (int32_t slot : {kTimeManager, kInputManager, kBuildSettings, kPlayerSettings})
            SetManagerPtrInContext(slot, nullptr);
        Object::DeleteInstance(settings);
        Object::DeleteInstance(build);
        Object::DeleteInstance(input);
        Object::DeleteInstance(time);
        SetApplicationLifecycleServices(nullptr);
        ResetPlayerPauseForTests();
        // Default-constructed hook sets replace the recording ones; otherwise a later test would
        // still write into this fixture's lists.
        SetPlayerEngineHooks(PlayerEngineHooks());
        SetDeferredEventScriptCalls(DeferredEventScriptCalls());
        SetRenderingAPIProbes(RenderingAPIProbes());
        SetPlayerLoopServices(PlayerLoopServices());
        ClearPlayerLoopHooksForTests();
        ResetTorvoAppControllerForTests();
        ResetDeferredEventsForTests();
        SetOSVersionFlagsForTests(m_SavedFlags);
        ak::UserDefaults::ResetStandardForTests();
    }
    // Launches and runs the turn on which the scheduled start happens.
    void LaunchAndStart()
    {
        backend->Launch(controller);
        backend->RunFrames(1);
        // A fatal assertion in a helper returns from the helper alone. The calling test goes on,
        // so its later failures may merely follow from an engine that never started.
        ASSERT_TRUE(GetShellStateFlags().engineStarted);
    }

    ak::HeadlessBackend* backend = nullptr;
    std::shared_ptr<TorvoAppController> controller;
    PlatformClock clock;
    TimeManager* time = nullptr;
    InputManager* input = nullptr;
    BuildSettings* build = nullptr;
    PlayerSettings* settings = nullptr;
    double m_StartTime = 0.0;
    ak::testing::ScopedTempFolder m_Scratch{"shell_app"};
    // Members are initialised in the order of their declaration, so the scratch folder has to stay
    // above this line, which reads its path.
    std::string m_Folder = m_Scratch.Path();
    OSVersionFlags m_SavedFlags;
};

TEST_F(AppControllerTest, LaunchStartsWithoutGraphicsAndTheFirstActivationStartsOnceOnALaterTurn)
{
    backend->Launch(controller);
    // The launch itself runs just the step that needs no graphics. The device and the first scene
    // wait for the start that the first activation schedules.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"init no graphics"}));
    EXPECT_EQ(TorvoSelectedRenderingAPI(), apiOpenGLES2);
    ASSERT_NE(controller->window(), nullptr);
    // A second activation before the start has run schedules nothing more.
    ak::Application::Shared().ResignActive();
    ak::Application::Shared().BecomeActive();
    EXPECT_FALSE(GetShellStateFlags().engineStarted);
    // Three turns leave room for a wrongly scheduled second start, which would show as a second
    // "gfx device" in the list below.
    backend->RunFrames(3);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"init no graphics", "gfx device", "init graphics",
                                                  "first scene", "focus 1"}));
    EXPECT_TRUE(GetShellStateFlags().engineStarted);
    ASSERT_NE(controller->displayLink(), nullptr);
    EXPECT_TRUE(controller->window()->IsKeyWindow());
}

TEST_F(AppControllerTest, LaunchSetsTheScreenFromThePlayerSettingsOrientations)
{
    // Each row pairs a value of the player setting with the engine orientation it must produce.
    // Values 2 and 3 are the landscape right and left of the engine, not of the interface.
    const int32_t table[][2] = {
        {0, kPortrait}, {1, kPortraitUpsideDown}, {2, kLandscapeRight}, {3, kLandscapeLeft}};
    for (const auto& row : table)
    {
        GetScreenManager().ResetForTests();
        settings->defaultScreenOrientation = row[0];
        settings->allowedAutorotateToPortrait = false;
        settings->allowedAutorotateToPortraitUpsideDown = false;
        // Landscape right is the one orientation allowed for autorotation, yet the rows still get
        // their own: the allowed flags do not limit a fixed default orientation.
        settings->allowedAutorotateToLandscapeRight = true;
        settings->allowedAutorotateToLandscapeLeft = false;
        // The entry points keep state between calls, so they are reset to let each row start the
        // engine afresh.
        ResetPlayerEntryPointsForTests();
        PlayerInitEngineNoGraphicsIOS("/bundle");
        EXPECT_EQ(GetOrientationToApplyIOS(), row[1]) << row[0];
        EXPECT_FALSE(IsAutoRotationRequestedIOS());
        EXPECT_TRUE(IsOrientationAllowedForAutorotation(kLandscapeRight));
        EXPECT_FALSE(IsOrientationAllowedForAutorotation(kLandscapeLeft));
    }
    // Value 4 stands for automatic rotation, so a request for autorotation is expected now instead
    // of a fixed orientation.
    settings->defaultScreenOrientation = 4;
    PlayerInitEngineNoGraphicsIOS("/bundle");
    EXPECT_TRUE(IsAutoRotationRequestedIOS());
    // With automatic rotation the reported orientation is the one to apply.
    EXPECT_EQ(ReportSystemScreenSize(1334, 750, ak::kOrientationLandscapeLeft), kLandscapeRight);
    // The interface's landscape left was reported and the engine's landscape right comes out, as
    // the two sides name the landscape orientations the other way round.
    EXPECT_EQ(GetOrientationToApplyIOS(), kLandscapeRight);
    // The screen manager is shared by the whole process, and the fixture does not reset it.
    GetScreenManager().ResetForTests();
}

TEST_F(AppControllerTest, DisplayLinkRunsThePlayerLoopOncePerFrameWithTheTimeManagersFixedSteps)
{
    // At 60 frames a second each display refresh runs one loop, so counting refreshes and counting
    // frames comes to the same thing below.
    SetTargetFrameRate(60);
    LaunchAndStart();
    EXPECT_EQ(controller->displayLink()->FrameInterval(), 1);
    // The start has already run some frames, so both counters are compared with their values at
    // this point.
    const int framesBefore = g_Frames, stepsBefore = g_FixedSteps;
    backend->RunFrames(120);
    EXPECT_EQ(g_Frames - framesBefore, 120);
    // Equal totals show that each loop which reached hook 1 also reached hook 22.
    EXPECT_EQ(static_cast<int>(g_FrameTimes.size()), g_Frames);

    // The same frame times on a second time manager give the fixed-step count its rules answer.
    ReplayClock replay;
    replay.m_Now = m_StartTime;
    TimeManager* reference = CreateObjectOfClass<TimeManager>();
    reference->SetClock(&replay);
    reference->ResetTime(true);
    int expected = 0;
    // The replay covers the frames before the baseline too, though it counts only the later steps.
    // Time left over from one frame affects the steps of the next, so the reference must reach the
    // baseline in the same state as the player's manager.
    for (size_t i = 0; i < g_FrameTimes.size(); ++i)
    {
        replay.m_Now = g_FrameTimes[i];
        reference->Update();
        while (reference->StepFixedTime())
            if (static_cast<int>(i) >= framesBefore)
                ++expected;
    }
    Object::DeleteInstance(reference);
    EXPECT_EQ(g_FixedSteps - stepsBefore, expected);
    // 120 refreshes are two seconds, and 100 steps in that time mean a fixed step of about 0.02 s.
    // One step either way is allowed for where the boundaries fall. This also catches a reference
    // that agrees with the player but counts nonsense.
    EXPECT_GE(expected, 99);
    EXPECT_LE(expected, 101);
}

TEST_F(AppControllerTest, DefaultTargetFrameRateRunsEverySecondRefresh)
{
    LaunchAndStart();
    // An interval of 2 runs the loop at every second refresh, so the 20 refreshes below must give
    // 10 frames.
    EXPECT_EQ(controller->displayLink()->FrameInterval(), 2);
    EXPECT_FALSE(controller->pumpInputEachFrame());
    const int before = g_Frames;
    backend->RunFrames(20);
    EXPECT_EQ(g_Frames - before, 10);
    // A script's rate of 45 gives interval 1; the input pump stays off from 10.0 on.
    SetTargetFrameRate(45);
    EXPECT_EQ(controller->displayLink()->FrameInterval(), 1);
    SetOSVersionFlagsForTests(ComputeOSVersionFlags("9.1"));
    SetTargetFrameRate(45);
    // Below version 10.0 the pump depends on the number of processors, so the expected value is
    // computed from the machine running the test.
    EXPECT_EQ(controller->pumpInputEachFrame(), ak::Device::Current().ProcessorCount() > 1);
}

TEST_F(AppControllerTest, ResignAndActivateReachScriptsInOrder)
{
    SetTargetFrameRate(60);
    LaunchAndStart();
    // The launch has already sent "focus 1"; clearing here leaves the entries of one resign and
    // one activation.
    g_Events.clear();
    const int before = g_Frames;
    backend->ResignActive();
    // The extra frame delivered the pause; the player is paused and draws nothing while inactive.
    EXPECT_EQ(g_Frames, before + 1);
    EXPECT_TRUE(PlayerIsPausedIOS());
    // These five turns pass without a frame, which shows that the pause holds and that the extra
    // frame above was a single one.
    backend->RunFrames(5);
    EXPECT_EQ(g_Frames, before + 1);
    // A snapshot of the game covers the view while inactive. It is not taken away by the
    // activation check itself but is gone once a frame has been drawn again.
    EXPECT_NE(controller->snapshotView(), nullptr);

    backend->BecomeActive();
    EXPECT_FALSE(PlayerIsPausedIOS());
    backend->RunFrames(1);
    EXPECT_EQ(g_Frames, before + 2);
    EXPECT_EQ(controller->snapshotView(), nullptr);
    // Focus comes before pause in both directions. The pauses travel through the deferred events
    // and so reach the scripts with a frame, after the focus message.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"focus 0", "pause 1", "focus 1", "pause 0"}));
}

TEST_F(AppControllerTest, ScriptedResignAndActivateGivePauseTrueThenFalse)
{
    SetTargetFrameRate(60);
    std::string error;
    // Both entries of the script fall within the frames run below, so one RunFrames call takes the
    // application out of activity and back again without the test stepping in.
    ASSERT_TRUE(backend->AddScript("10:resign;14:activate", &error)) << error;
    LaunchAndStart();
    g_Events.clear();
    backend->RunFrames(20);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"focus 0", "pause 1", "focus 1", "pause 0"}));
    EXPECT_FALSE(PlayerIsPausedIOS());
}

TEST_F(AppControllerTest, ImmediatePauseMessageIsSuppressedOnceAfterTheResignMark)
{
    // The mark makes the next pause message disappear, as the deferred events deliver that pause
    // instead. Without it the scripts would hear about one resign twice.
    PlayerMarkResignPause();
    PlayerSetPausedIOS(true);
    EXPECT_TRUE(g_Events.empty());
    // The mark is used up by one message, so this one is recorded.
    PlayerSetPausedIOS(false);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"pause 0"}));
    // Focus needs the build settings.
    SetManagerPtrInContext(kBuildSettings, nullptr);
    // With the slot empty the focus message is dropped, and the list keeps its single entry.
    PlayerSetFocusIOS(true);
    EXPECT_EQ(g_Events.size(), 1u);
    // The slot is filled again for the call below; TearDown deletes the object through the
    // fixture's own pointer.
    SetManagerPtrInContext(kBuildSettings, build);
    PlayerSetFocusIOS(true);
    EXPECT_EQ(g_Events.back(), "focus 1");
}

TEST_F(AppControllerTest, PausedByScriptStaysPausedAndOtherBackgroundBehaviourOnlyTakesFocus)
{
    SetTargetFrameRate(60);
    LaunchAndStart();
    g_Events.clear();
    // This pause belongs to the game and not to the loss of activity, so activation must not lift
    // it.
    controller->setPaused(true);
    backend->ResignActive();
    backend->BecomeActive();
    EXPECT_TRUE(PlayerIsPausedIOS());
    // The pause message comes at once from setPaused. The resign and the activation add their
    // focus messages but no second "pause 1" and no "pause 0".
    EXPECT_EQ(g_Events, (std::vector<std::string>{"pause 1", "focus 0", "focus 1"}));
    controller->setPaused(false);

    // With this behaviour the game keeps running in the background: no extra frame is drawn on
    // resigning, no snapshot is laid over the view, and the player is not paused.
    settings->iosAppInBackgroundBehavior = 2;
    g_Events.clear();
    const int before = g_Frames;
    backend->ResignActive();
    backend->Turn();
    EXPECT_EQ(g_Frames, before);
    EXPECT_FALSE(PlayerIsPausedIOS());
    EXPECT_EQ(controller->snapshotView(), nullptr);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"focus 0"}));
}

TEST_F(AppControllerTest, QuitAfterAFrameCleansUpAndStopsWithExitCodeZero)
{
    SetTargetFrameRate(60);
    LaunchAndStart();
    // The quit is asked for in the third frame from here, while ten refreshes are run, so an
    // unchanged count at the end proves that no frame followed.
    g_QuitAtFrame = g_Frames + 3;
    backend->RunFrames(10);
    EXPECT_EQ(g_Frames, g_QuitAtFrame); // the quit ends the run after that frame, not inside it
    EXPECT_TRUE(ak::Application::Shared().StopRequested());
    EXPECT_EQ(ak::Application::Shared().ExitCode(), 0);
    EXPECT_EQ(g_Events.back(), "stop 1");
    // The quit took the display link off the run loop: nothing is left for process exit.
    EXPECT_EQ(ak::DisplayLink::ActiveCount(), 0u);
    // A termination after the quit does not stop the engine again.
    controller->WillTerminate(ak::Application::Shared());
    EXPECT_EQ(std::count(g_Events.begin(), g_Events.end(), "stop 1"), 1);
}

TEST_F(AppControllerTest, TerminationStopsTheDisplayLinkBeforeTheApplicationGoes)
{
    SetTargetFrameRate(60);
    LaunchAndStart();
    backend->RunFrames(2);
    // The link is shown to be active first; without this check the zero after the termination
    // would prove little.
    ASSERT_EQ(ak::DisplayLink::ActiveCount(), 1u);
    const int frames = g_Frames;
    controller->WillTerminate(ak::Application::Shared());
    EXPECT_EQ(ak::DisplayLink::ActiveCount(), 0u);
    backend->RunFrames(2);
    EXPECT_EQ(g_Frames, frames);
}

TEST_F(AppControllerTest, QuitHandlerReplacesStoppingAndNoFrameFollows)
{
    static int s_Handled = 0;
    // The counter is static because it outlives a single run of the test, so it is set back here
    // in case the test is repeated in one process.
    s_Handled = 0;
    SetTargetFrameRate(60);
    LaunchAndStart();
    controller->quitHandler = [] { ++s_Handled; };
    g_QuitAtFrame = g_Frames + 1;
    backend->RunFrames(5);
    EXPECT_EQ(s_Handled, 1);
    // The handler takes the place of stopping: the application is not told to stop, yet the frames
    // end at the quit just as they would without a handler.
    EXPECT_FALSE(ak::Application::Shared().StopRequested());
    EXPECT_EQ(g_Frames, g_QuitAtFrame);
}

TEST_F(AppControllerTest, FixedOrientationRequestsSwapInTheirLockedControllerAndReuseItNextTime)
{
    ScreenManagerIPhone& screen = GetScreenManager();
    screen.ResetForTests();
    backend->Launch(controller);
    ASSERT_NE(controller->rootController(), nullptr);

    // All four orientations are allowed, so the changes of controller below come from the requests
    // alone.
    screen.SetAllowedOrientationsFromSettings(true, true, true, true);
    screen.RequestOrientation(kAutoRotation);
    controller->checkOrientationRequest();
    // The address is kept so that a later comparison can tell reuse from a new controller of the
    // same type.
    ak::ViewController* autorotating = controller->rootController();
    ASSERT_NE(dynamic_cast<TorvoDefaultViewController*>(autorotating), nullptr);
    // There is one game view, and it moves to whichever controller is current; further down the
    // outgoing controller is shown to have none.
    EXPECT_EQ(autorotating->GetView().get(), controller->torvoView());
    controller->checkOrientationRequest();
    EXPECT_EQ(controller->rootController(), autorotating);

    // The engine's landscape left is the interface's landscape right (3): the window and the engine's
    // screen turn with the locked controller.
    screen.RequestOrientation(kLandscapeLeft);
    controller->checkOrientationRequest();
    auto* landscape = dynamic_cast<TorvoLandscapeRightOnlyViewController*>(controller->rootController());
    ASSERT_NE(landscape, nullptr);
    // The mask has one bit per interface orientation, so landscape right, number 3, is 1 shifted
    // left by 3, which is 8.
    EXPECT_EQ(landscape->SupportedInterfaceOrientations(), 8u);
    EXPECT_EQ(controller->window()->RootViewController(), landscape);
    EXPECT_EQ(landscape->GetView().get(), controller->torvoView());
    EXPECT_EQ(autorotating->GetView(), nullptr);
    EXPECT_EQ(ak::Application::Shared().StatusBarOrientation(), 3);
    EXPECT_EQ(controller->interfaceOrientation(), 3);
    const ak::Size bounds = controller->window()->Bounds().size;
    // The window and the engine's screen are checked separately, since one could turn without the
    // other and the game would draw in the wrong shape.
    EXPECT_GT(bounds.width, bounds.height);
    EXPECT_GT(screen.GetWidth(), screen.GetHeight());

    // An unchanged request runs nothing; another fixed one makes its own controller; the first is reused.
    controller->checkOrientationRequest();
    EXPECT_EQ(controller->rootController(), landscape);
    screen.RequestOrientation(kPortrait);
    controller->checkOrientationRequest();
    ak::ViewController* portrait = controller->rootController();
    EXPECT_NE(dynamic_cast<TorvoPortraitOnlyViewController*>(portrait), nullptr);
    EXPECT_EQ(ak::Application::Shared().StatusBarOrientation(), 1);
    EXPECT_LT(screen.GetWidth(), screen.GetHeight());
    // The same request as before the portrait one must bring back the same object, not another
    // controller of its type.
    screen.RequestOrientation(kLandscapeLeft);
    controller->checkOrientationRequest();
    EXPECT_EQ(controller->rootController(), landscape);

    // Back to automatic rotation: the first auto-rotating controller; then a request for the orientation
    // the interface already has still swaps in the locked controller.
    screen.RequestOrientation(kAutoRotation);
    controller->checkOrientationRequest();
    EXPECT_EQ(controller->rootController(), autorotating);
    // Returning to automatic rotation does not turn the interface by itself; it stays in landscape
    // right until the device or a request turns it.
    EXPECT_EQ(ak::Application::Shared().StatusBarOrientation(), 3);
    screen.RequestOrientation(kLandscapeLeft);
    controller->checkOrientationRequest();
    EXPECT_EQ(controller->rootController(), landscape);
    screen.RequestOrientation(kPortrait);
    controller->checkOrientationRequest();
    EXPECT_EQ(controller->rootController(), portrait);
    screen.ResetForTests();
}

TEST_F(AppControllerTest, ControllersAllowTheirOrientationsAndABadOrientationMakesNone)
{
    ScreenManagerIPhone& screen = GetScreenManager();
    screen.ResetForTests();
    screen.RequestOrientation(kAutoRotation);
    // Autorotation flags for portrait (1) and the engine's landscape right (interface 4) only.
    screen.SetAllowedOrientationsFromSettings(true, false, true, false);
    TorvoDefaultViewController autorotating;
    // The allowed orientations are interface numbers 1 and 4, which give the bits 2 and 16.
    EXPECT_EQ(autorotating.SupportedInterfaceOrientations(), 2u | 16u);
    // With nothing allowed the mask is empty; the controller does not fall back to portrait.
    screen.SetAllowedOrientationsFromSettings(false, false, false, false);
    EXPECT_EQ(autorotating.SupportedInterfaceOrientations(), 0u);
    // In each row the mask is 1 shifted left by the orientation: 3 gives 8 and 4 gives 16.
    const struct
    {
        int32_t orientation;
        uint32_t mask;
    } locked[] = {{1, 2}, {2, 4}, {3, 8}, {4, 16}};
    for (const auto& row : locked)
    {
        std::shared_ptr<ak::ViewController> made = controller->createTorvoViewControllerForOrientation(row.orientation);
        ASSERT_NE(made, nullptr) << row.orientation;
        EXPECT_EQ(made->SupportedInterfaceOrientations(), row.mask);
        EXPECT_EQ(static_cast<TorvoOrientationLockedViewController*>(made.get())->lockedOrientation(), row.orientation);
        // Created once per orientation, then kept; above 4 is portrait.
        EXPECT_EQ(controller->createRootViewControllerForOrientation(row.orientation),
                  controller->createRootViewControllerForOrientation(row.orientation));
    }
    // 9 lies above the table and lands on the portrait controller that row 1 already created, so
    // both calls answer the same object.
    EXPECT_EQ(controller->createRootViewControllerForOrientation(9),
              controller->createRootViewControllerForOrientation(1));
    // Orientation 0 or out of range: logged, no controller.
    EXPECT_EQ(controller->createTorvoViewControllerForOrientation(0), nullptr);
    EXPECT_EQ(controller->createRootViewControllerForOrientation(0), nullptr);
    screen.ResetForTests();
}

TEST_F(AppControllerTest, ALockedControllerIgnoresTransitionsItDoesNotAllowAndPostsItsAppearance)
{
    ScreenManagerIPhone& screen = GetScreenManager();
    screen.ResetForTests();
    backend->Launch(controller);
    std::vector<std::string> posted;
    for (const char* name : {kTorvoViewWillAppear, kTorvoViewDidAppear, kTorvoViewWillDisappear,
                             kTorvoViewDidDisappear})
        ak::NotificationCenter::Default().AddObserver(name, nullptr,
                                                      [&posted, name](const ak::Notification&)
                                                      { posted.push_back(name); });
    screen.RequestOrientation(kPortrait);
    controller->checkOrientationRequest();
    // The first swap has posted its own notifications, and only those of the second are of
    // interest.
    posted.clear();
    // The outgoing controller gives up the view before the window changes, so only the incoming one
    // reports its appearance.
    screen.RequestOrientation(kLandscapeLeft);
    controller->checkOrientationRequest();
    EXPECT_EQ(posted, (std::vector<std::string>{"kTorvoViewWillAppear", "kTorvoViewDidAppear"}));
    ak::ViewController* landscape = controller->rootController();
    ASSERT_EQ(controller->interfaceOrientation(), 3);

    // A quarter turn from landscape right to portrait is not this controller's: nothing changes and no
    // completion is queued.
    ak::TransitionCoordinator coordinator;
    // A turn by minus 90 degrees from landscape right would end in portrait, which this
    // controller's mask does not contain.
    coordinator.targetTransform = ak::AffineTransform::Rotation(-M_PI / 2);
    landscape->ViewWillTransitionToSize(ak::Size{375, 667}, coordinator);
    // Running the completions shows that none was queued: one that had been would set the
    // interface orientation to the refused one.
    coordinator.RunCompletions();
    EXPECT_EQ(controller->interfaceOrientation(), 3);
    EXPECT_EQ(controller->rootController(), landscape);
    // A size change without a turn keeps the allowed orientation and still goes through.
    // View animations follow the settings' OS autorotation while the turn runs and are on again after.
    settings->useOSAutorotation = false;
    ak::TransitionCoordinator resize;
    landscape->ViewWillTransitionToSize(ak::Size{667, 375}, resize);
    EXPECT_FALSE(ak::View::AreAnimationsEnabled());
    resize.RunCompletions();
    EXPECT_TRUE(ak::View::AreAnimationsEnabled());
    EXPECT_EQ(controller->interfaceOrientation(), 3);
    screen.ResetForTests();
}

TEST(RootControllerStatusBar, AbsentOrMistypedHiddenValuesHideItAndOnlyTheBlackStylesAreLight)
{
    EXPECT_TRUE(StatusBarHiddenFromInfoValue(ak::Value()));
    EXPECT_TRUE(StatusBarHiddenFromInfoValue(ak::Value(true)));
    EXPECT_FALSE(StatusBarHiddenFromInfoValue(ak::Value(false)));
    // The text "NO" is not a boolean and is not read as one, so it counts as a wrong type and the
    // bar is hidden.
    EXPECT_TRUE(StatusBarHiddenFromInfoValue(ak::Value("NO")));
    // Style 1 comes from the two black names alone. A missing value, a number and even the light
    // content name give the default style 0.
    const struct
    {
        ak::Value value;
        int style;
    } styles[] = {{ak::Value(), 0},
                  {ak::Value("UIStatusBarStyleBlackOpaque"), 1},
                  {ak::Value("UIStatusBarStyleBlackTranslucent"), 1},
                  {ak::Value("UIStatusBarStyleLightContent"), 0},
                  {ak::Value((int64_t)1), 0}};
    for (const auto& row : styles)
        EXPECT_EQ(StatusBarStyleFromInfoValue(row.value), row.style);
}

TEST_F(AppControllerTest, AnExceptionEscapingAFrameDoesNotEndTheProcess)
{
    SetTargetFrameRate(60);
    LaunchAndStart();
    // The exception is thrown from inside a frame, as one escaping a script would be, and in no
    // frame but the one at count 3.
    SetPlayerLoopHook(30,
                      []
                      {
                          if (g_Frames == 3)
                              throw std::runtime_error("escaped script exception");
                      });
    const int before = g_Frames;
    backend->RunFrames(6);
    EXPECT_EQ(g_Frames, before + 6);
    // Leaving the loop by an exception must still clear the mark that a loop is running, or code
    // asking for it later would get the wrong answer between frames.
    EXPECT_FALSE(IsInsidePlayerLoop());
    EXPECT_FALSE(ak::Application::Shared().StopRequested());
}

// A repaint applies the orientation request and the surface check before it shows a keyboard that
// waits to be shown, so the keyboard comes up in the new orientation.
TEST_F(AppControllerTest, RepaintShowsAWaitingKeyboardAfterTheOrientationAndSurfaceSteps)
{
    static std::vector<std::string> s_Steps;
    s_Steps.clear();
    ShellServiceHooks shell;
    // Each step notes whether the keyboard is still waiting when it runs. That proves the order
    // without a hook in the keyboard itself.
    shell.checkOrientationRequest = []
    { s_Steps.push_back(KeyboardBridgeIsShowPending() ? "orientation, keyboard waiting" : "orientation"); };
    shell.recreateSurfaceIfNeeded = []
    { s_Steps.push_back(KeyboardBridgeIsShowPending() ? "surface, keyboard waiting" : "surface"); };
    SetShellServiceHooks(shell);
    LaunchAndStart();
    KeyboardBridgeRecord* keyboard = KeyboardBridgeCreate("", 0, false, false, false, false, "");
    // The start has already run these steps, so the list is emptied to hold those of a single
    // repaint.
    s_Steps.clear();
    controller->repaint();
    EXPECT_EQ(s_Steps, (std::vector<std::string>{"orientation, keyboard waiting", "surface, keyboard waiting"}));
    // The request was pending during both steps and is no longer pending here, so the keyboard was
    // shown between the last of them and the end of the repaint.
    EXPECT_FALSE(KeyboardBridgeIsShowPending());
    KeyboardBridgeHide();
    KeyboardBridgeDestroy(keyboard);
    SetShellServiceHooks(ShellServiceHooks());
}

TEST_F(AppControllerTest, PresentReachesTheDisplayOnlyWhileActiveAndNotSkipped)
{
    static int s_Presents = 0;
    s_Presents = 0;
    ShellServiceHooks shell;
    shell.presentMainDisplay = [](const TorvoFrameStats*) { ++s_Presents; };
    SetShellServiceHooks(shell);
    LaunchAndStart();
    // Without an OpenGL ES context (the probe made none) the context hooks report no shared context.
    EXPECT_FALSE(ContextGLES::Create());
    // This present goes through while active and sets the count to 1. The next two, one skipped
    // and one while inactive, must leave it there.
    ContextGLES::Present(nullptr);
    EXPECT_EQ(s_Presents, 1);
    controller->skipPresent = true;
    ContextGLES::Present(nullptr);
    controller->skipPresent = false;
    backend->ResignActive();
    ContextGLES::Present(nullptr);
    EXPECT_EQ(s_Presents, 1);
    backend->BecomeActive();
    ContextGLES::Present(nullptr);
    EXPECT_EQ(s_Presents, 2);
    // The value starts out true, so the false checked below can only have been written by the
    // call.
    bool reset = true;
    EXPECT_TRUE(ContextGLES::NeedsReset(&reset));
    EXPECT_FALSE(reset);
    ContextGLES::Destroy();
    SetShellServiceHooks(ShellServiceHooks());
}

// Showing the game's interface (after the splash is gone) recreates the surface, runs a frame that is not
// presented, then repaints, presented, before the crash reporter hears that the view loaded.
std::vector<std::string> g_ShowSteps;
// Recording ends once the view is reported as loaded. The display link goes on running frames
// after that, and their entries would make the list depend on how many were run.
bool g_ShowRecording = true;

// Takes over hook 22 from the fixture, so g_Frames does not count in the tests that use it. The
// hook presents from within the frame, as the engine would, which lets the list show which frames
// reached the display.
void InstallShowingTheGameRecorder()
{
    g_ShowSteps.clear();
    g_ShowRecording = true;
    ShellServiceHooks shell;
    shell.recreateSurface = []
    {
        // The surface step is recorded with or without the splash, because it runs once before the
        // splash goes and once after.
        if (g_ShowRecording)
            g_ShowSteps.push_back(CurrentSplashScreenController() != nullptr ? "surface under the splash"
                                                                             : "surface");
    };
    shell.presentMainDisplay = [](const TorvoFrameStats*)
    {
        if (g_ShowRecording)
            g_ShowSteps.push_back("present");
    };
    shell.crashReporterViewLoaded = []
    {
        // The entry carries the engine's state, so the tests also check that the start is already
        // marked as done when the report is made.
        g_ShowSteps.push_back(GetShellStateFlags().engineStarted ? "view loaded, started" : "view loaded");
        g_ShowRecording = false;
    };
    SetShellServiceHooks(shell);
    SetPlayerLoopHook(22,
                      []
                      {
                          if (!g_ShowRecording)
                              return;
                          g_ShowSteps.push_back("frame");
                          ContextGLES::Present(nullptr);
                      });
}

TEST_F(AppControllerTest, ShowingTheGameRunsAHiddenFrameThenAPresentedRepaint)
{
    InstallShowingTheGameRecorder();
    LaunchAndStart();
    // The first "frame" has no "present" after it because skipPresent was set while it ran. It
    // lets the scene settle unseen, and the second frame, from the repaint, is the first one
    // shown.
    EXPECT_EQ(g_ShowSteps, (std::vector<std::string>{"surface under the splash", "surface", "frame", "frame",
                                                     "present", "view loaded, started"}));
    // Were the flag left on, no later frame would reach the display.
    EXPECT_FALSE(controller->skipPresent);
    ContextGLES::Destroy();
    SetShellServiceHooks(ShellServiceHooks());
}

TEST_F(AppControllerTest, ShowingTheGameWhilePausedRunsNoFrame)
{
    InstallShowingTheGameRecorder();
    backend->Launch(controller);
    // The pause falls between the launch and the scheduled start, so the start finds the player
    // paused. Both surface steps still happen, but neither the hidden frame nor the repaint's
    // frame runs.
    PlayerSetPausedIOS(true);
    backend->RunFrames(1);
    EXPECT_EQ(g_ShowSteps,
              (std::vector<std::string>{"surface under the splash", "surface", "view loaded, started"}));
    ContextGLES::Destroy();
    SetShellServiceHooks(ShellServiceHooks());
}

TEST_F(AppControllerTest, OpenedURLsPostTheirPartsAndOutgoingURLsAreOnlyRecorded)
{
    LaunchAndStart();
    // The observer captures nothing and stays registered until TearDown, so it writes to a static
    // that is still there whenever it runs.
    static ak::Value s_Info;
    ak::NotificationCenter::Default().AddObserver(kTorvoOnOpenURL, nullptr,
                                                  [](const ak::Notification& n) { s_Info = n.userInfo; });
    // The second argument, the source application, is an empty value. It is left out of the user
    // information altogether rather than stored as an empty entry, as the key list below shows.
    EXPECT_TRUE(backend->OpenURL("torvo://level/3", ak::Value(), ak::Value("note")));
    ASSERT_NE(s_Info.Find("url"), nullptr);
    EXPECT_EQ(s_Info.Find("url")->AsString(), "torvo://level/3");
    EXPECT_EQ(s_Info.Find("sourceApplication"), nullptr);
    EXPECT_EQ(s_Info.Keys(), (std::vector<std::string>{"url", "annotation"}));

    ak::Application& app = ak::Application::Shared();
    EXPECT_FALSE(app.OpenURL("file:///etc/passwd; rm -rf /"));
    EXPECT_TRUE(app.OpenURL("https://example.org/page"));
    // A refused URL leaves no trace in the record; the accepted one is kept as text.
    EXPECT_EQ(app.OpenedURLs(), (std::vector<std::string>{"https://example.org/page"}));
}

TEST_F(AppControllerTest, TheEntryRunsTheApplicationUntilAScriptQuitsAndAnswersZero)
{
    SetTargetFrameRate(60);
    // The entry makes a controller of its own, so the fixture's must be gone before it runs.
    controller.reset();
    g_QuitAtFrame = 30;
    ak::HeadlessOptions options;
    options.maxFrames = -1;
    // The arguments are a writable array ended by a null pointer, as a C++ main function receives
    // them.
    char arg0[] = "player";
    char* argv[] = {arg0, nullptr};
    backend = nullptr; // replaced by the entry's back end
    // The bundle folder goes from the program through the entry to the engine's start-up.
    TorvoLaunchOptions launch;
    launch.bundlePath = "/apps/Sample.app";
    const int code = TorvoMain(1, argv, std::make_unique<ak::HeadlessBackend>(options), launch);
    ak::Bundle::SetMainBundlePath("");
    // The data folder is the bundle path with "/Data" added, so this value shows that the launch
    // options reached the engine's first hook.
    EXPECT_EQ(g_DataFolder, "/apps/Sample.app/Data");
    EXPECT_EQ(code, 0);
    // Frames run inside the entry are counted from 0, so the quit at 30 ends it after exactly that
    // many, and the call returns instead of running on.
    EXPECT_EQ(g_Frames, 30);
    EXPECT_EQ(g_Events.front(), "init no graphics");
    EXPECT_EQ(g_Events.back(), "stop 1");
    // The entry released the application's controller before answering.
    EXPECT_EQ(ak::Application::Shared().Delegate(), nullptr);
    EXPECT_EQ(ak::DisplayLink::ActiveCount(), 0u);
}
} // namespace

// The notification services fed through the controller, as the player's start-up installs them.
class AppControllerNotificationTest : public AppControllerTest
{
protected:
    void SetUp() override
    {
        // The base comes first because it resets the controller's own state; the notification
        // hooks are installed on top of that.
        AppControllerTest::SetUp();
        ak::ResetNotificationsForTests();
        ResetNotificationServicesForTests();
        ShellServiceHooks shell;
        FillNotificationServiceHooks(shell);
        SetShellServiceHooks(shell);
    }
    void TearDown() override
    {
        // The order of SetUp is reversed: the hooks that lead to the notification services go
        // before those services are reset, and the base goes last.
        SetShellServiceHooks(ShellServiceHooks());
        ResetNotificationServicesForTests();
        ak::ResetNotificationsForTests();
        AppControllerTest::TearDown();
    }
};

TEST_F(AppControllerNotificationTest, AScheduledNotificationFiresOnTheVirtualClock)
{
    LaunchAndStart();
    // Fixing the date makes the fire time exact: it lies two seconds ahead. After 60 frames one
    // second has passed and the notification still waits; after 130 frames about 2.17 seconds have
    // passed and it has fired.
    ak::SetReferenceDateForTests(600000000.0);
    // Handles are made and destroyed by a pair of functions, so the pointer carries the destroying
    // function as its deleter.
    std::unique_ptr<LocalNotificationHandle, void (*)(LocalNotificationHandle*)> handle(
        CreateLocalNotificationHandle(), &DestroyLocalNotificationHandle);
    handle->SetFireDate(600000002.0);
    handle->SetAlertBody(std::string("Fuel is full"));
    handle->SetApplicationIconBadgeNumber(3);
    ScheduleLocalNotificationHandle(*handle);
    backend->RunFrames(60); // one second: not yet
    EXPECT_EQ(GetLocalNotificationCount(), 0);
    EXPECT_EQ(ak::ScheduledLocalNotifications().size(), 1u);
    backend->RunFrames(70);
    ASSERT_EQ(GetLocalNotificationCount(), 1);
    // Firing moves the notification from the schedule to the received ones, so it is not counted
    // on both sides.
    EXPECT_TRUE(ak::ScheduledLocalNotifications().empty());
    // The received notification is handed out as a copy, which the test owns and has to destroy
    // like a handle it made itself.
    std::unique_ptr<LocalNotificationHandle, void (*)(LocalNotificationHandle*)> received(
        CopyReceivedLocalNotification(0), &DestroyLocalNotificationHandle);
    EXPECT_EQ(received->GetFireDate(), 600000002.0);
    EXPECT_EQ(received->GetAlertBody(), std::optional<std::string>("Fuel is full"));
    EXPECT_EQ(received->GetApplicationIconBadgeNumber(), 3);
    // Cancelled ones never fire.
    ScheduleLocalNotificationHandle(*handle);
    CancelAllScheduledLocalNotifications();
    backend->RunFrames(200);
    EXPECT_EQ(GetLocalNotificationCount(), 1);
}

TEST_F(AppControllerNotificationTest, PushRegistrationGivesTheTokenOrTheErrorOnALaterTurn)
{
    LaunchAndStart();
    // The length is given because the token contains a zero byte; built from the literal alone,
    // the string would end after its first byte.
    ak::SetPushServiceTokenForTests(std::string("\x0a\x00\xff", 3));
    RegisterForNotifications(7, true);
    EXPECT_EQ(ak::RegisteredUserNotificationTypes(), 7u);
    EXPECT_EQ(GetDeviceToken(), nullptr); // not inside the asking call
    // The answer of the push service arrives with the run loop, so one turn has to pass before the
    // token or the error can be read.
    backend->RunFrames(1);
    ASSERT_NE(GetDeviceToken(), nullptr);
    EXPECT_EQ(*GetDeviceToken(), std::string("\x0a\x00\xff", 3));
    EXPECT_EQ(GetRegistrationError(), nullptr);

    // A failure without a description; a new registration clears the old token first.
    ak::SetPushServiceErrorForTests("");
    RegisterForNotifications(7, true);
    EXPECT_EQ(GetDeviceToken(), nullptr);
    backend->RunFrames(1);
    ASSERT_NE(GetRegistrationError(), nullptr);
    EXPECT_STREQ(GetRegistrationError(), "unknown error");
    UnregisterForRemoteNotifications();
    // Giving up the registration also drops the last error, so an old failure is not taken for a
    // new one.
    EXPECT_EQ(GetRegistrationError(), nullptr);
    EXPECT_FALSE(ak::IsRegisteredForRemoteNotifications());
}

TEST_F(AppControllerNotificationTest, PushPayloadsBecomeRecords)
{
    LaunchAndStart();
    // Builds a nested dictionary from pairs. The keys keep the order in which they are listed,
    // which the comparisons with userKeys rely on.
    auto dict = [](std::vector<std::pair<const char*, ak::Value>> entries)
    {
        ak::Value v = ak::Value::Dictionary();
        for (auto& [key, value] : entries)
            v.Set(key, value);
        return v;
    };
    struct Case
    {
        const char* name;
        ak::Value payload;
        std::string body;
        bool hasAction;
        int32_t badge;
        std::string sound;
        std::vector<std::string> userKeys; // empty: no user information
    };
    // The cases differ in what the "aps" part holds. "show-view" set to false removes the action,
    // which is otherwise present; "level" stands outside "aps" and becomes user information, while
    // "aps" itself does not; and without "aps" the fields keep their defaults.
    const Case cases[] = {
        {"alert string sets the body only", dict({{"aps", dict({{"alert", ak::Value("Race ready")}})}}),
         "Race ready", true, 0, "", {}},
        {"alert dictionary, badge and sound",
         dict({{"aps", dict({{"alert", dict({{"body", ak::Value("Hi")}, {"show-view", ak::Value(false)}})},
                             {"badge", ak::Value(4)},
                             {"sound", ak::Value("horn.caf")}})},
               {"level", ak::Value(12)}}),
         "Hi", false, 4, "horn.caf", {"level"}},
        {"no aps: defaults and every key in user info",
         dict({{"gift", ak::Value("coins")}, {"count", ak::Value(5)}}), "", true, 0, "", {"gift", "count"}},
    };
    // A payload that may start a background fetch is recorded the same way; the fetch finds no data (1).
    std::vector<int32_t> fetchResults;
    ak::DeliverPushPayload(cases[0].payload, [&](int32_t result) { fetchResults.push_back(result); });
    EXPECT_EQ(fetchResults, std::vector<int32_t>{1});
    EXPECT_EQ(GetRemoteNotificationCount(), 1);
    for (const Case& c : cases)
    {
        // Emptying the services before each case makes the record at index 0 the one from this
        // payload.
        ResetNotificationServicesForTests();
        ak::DeliverPushPayload(c.payload);
        ASSERT_EQ(GetRemoteNotificationCount(), 1) << c.name;
        std::unique_ptr<RemoteNotificationData> record(CopyReceivedRemoteNotification(0));
        EXPECT_EQ(record->alertBody, c.body) << c.name;
        EXPECT_EQ(record->hasAction, c.hasAction) << c.name;
        EXPECT_EQ(record->badge, c.badge) << c.name;
        EXPECT_EQ(record->soundName, c.sound) << c.name;
        // A payload with nothing besides "aps" has no user information at all, which is different
        // from having an empty dictionary.
        EXPECT_EQ(record->userInfo.has_value(), !c.userKeys.empty()) << c.name;
        if (record->userInfo) {
            EXPECT_EQ(record->userInfo->Keys(), c.userKeys) << c.name;
        }
    }
}

TEST(NotificationHandle, RepeatCalendarNumbersOutsideTheTableChangeNothing)
{
    std::unique_ptr<LocalNotificationHandle, void (*)(LocalNotificationHandle*)> handle(
        CreateLocalNotificationHandle(), &DestroyLocalNotificationHandle);
    EXPECT_EQ(handle->GetRepeatCalendar(), 0); // the current calendar: Gregorian
    // One handle goes through the rows in turn, so their order matters: 11 and -1 lie outside the
    // table and read back the 6 stored by the first row, while 10 and 0 are accepted.
    const struct
    {
        int32_t set;
        int32_t reads;
    } cases[] = {{6, 6}, {11, 6}, {-1, 6}, {10, 10}, {0, 0}};
    for (const auto& c : cases)
    {
        handle->SetRepeatCalendar(c.set);
        EXPECT_EQ(handle->GetRepeatCalendar(), c.reads) << "set " << c.set;
    }
    // An empty holder answers neutral values and takes nothing.
    LocalNotificationHandle empty;
    empty.SetFireDate(5);
    empty.SetAlertBody(std::string("x"));
    EXPECT_EQ(empty.GetFireDate(), 0.0);
    EXPECT_EQ(empty.GetAlertBody(), std::nullopt);
    EXPECT_EQ(empty.GetRepeatCalendar(), 0);
}

// The game centre layer in the running player: completions on the service's worker, results on the main
// thread, signals one per frame from the end of the player loop.
class RecordingDelivery : public GameCenterDelivery
{
public:
    // One delivery to the scripts. The thread is stored along with the call, because results must
    // arrive on the main thread although the service completes on a worker.
    struct Entry
    {
        std::string method;
        int32_t argument;
        bool onMain;
    };
    void Call(const char* method, int32_t argument) override
    {
        calls.push_back(Entry{method, argument, ak::IsMainThread()});
        // The callback runs after the entry has been stored, so anything it queues comes later in
        // the list than the call that caused it.
        if (onCall)
            onCall();
    }
    void Scores(const char* method, const std::vector<GcScoreRecord>& s) override
    {
        // For lists the number of records takes the place of the argument, so a test can check
        // name and size in one line and look at the records separately.
        calls.push_back(Entry{method, (int32_t)s.size(), ak::IsMainThread()});
        scores = s;
    }
    void Achievements(const char* method, const std::vector<GcAchievementRecord>& a) override
    {
        calls.push_back(Entry{method, (int32_t)a.size(), ak::IsMainThread()});
        achievements = a;
    }
    void LeaderboardLoaded(void* o, const std::vector<GcScoreRecord>& s, const GcScoreRecord* local, uint32_t max,
                           const std::string& t) override
    {
        calls.push_back(Entry{"SetScores", (int32_t)s.size(), ak::IsMainThread()});
        owner = o;
        scores = s;
        // Only the ID is copied out of the local score, as the pointer is known to be good just
        // during the call. A null score is stored as an empty ID.
        localScore = local != nullptr ? local->playerID : "";
        maxRange = max;
        title = t;
    }
    std::vector<Entry> calls;
    std::vector<GcScoreRecord> scores;
    std::vector<GcAchievementRecord> achievements;
    void* owner = nullptr;
    std::string localScore, title;
    uint32_t maxRange = 0;
    std::function<void()> onCall;
};

class AppControllerGameCenterTest : public AppControllerTest
{
protected:
    void SetUp() override
    {
        AppControllerTest::SetUp();
        gk::ResetForTests();
        GameCenter::ResetForTests();
        GameCenterCallbackQueue::ClearForTests();
        delivery = std::make_shared<RecordingDelivery>();
        // The delivery is shared: the game centre layer calls it, and the test reads what it
        // recorded.
        SetGameCenterDelivery(delivery);
        SetTargetFrameRate(60); // one player loop per refresh
    }
    void TearDown() override
    {
        // The worker is waited for first. A completion still running could otherwise queue a
        // signal after the queue was cleared and carry it into the next test.
        gk::WaitForCompletions();
        SetGameCenterDelivery(nullptr);
        GameCenterCallbackQueue::ClearForTests();
        GameCenter::ResetForTests();
        gk::ResetForTests();
        AppControllerTest::TearDown();
    }
    void SignIn(const char* id = "G:1")
    {
        gk::SetInstalled(true);
        gk::SetLocalPlayerForTests(gk::LocalPlayerInfo{true, "Rusty", id, false});
    }
    // Lets the worker finish, then runs frames (the run loop delivers data results, the loop's end the
    // signals).
    void Settle(int frames)
    {
        gk::WaitForCompletions();
        backend->RunFrames(frames);
    }
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> out;
        // A call made off the main thread gets a mark in its text, so every comparison of this
        // list checks the thread as well.
        for (const auto& c : delivery->calls)
            out.push_back(c.method + " " + std::to_string(c.argument) + (c.onMain ? "" : " OFF-MAIN"));
        return out;
    }
    std::shared_ptr<RecordingDelivery> delivery;
};

TEST_F(AppControllerGameCenterTest, WithoutGameKitAuthenticateAnswersZeroInTheCall)
{
    LaunchAndStart();
    // No frame is run before the check below: the answer has to come inside the call itself.
    GameCenter::Authenticate();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"AuthenticateCallbackWrapper 0"}));
    EXPECT_FALSE(GameCenter::IsAuthenticated());
    EXPECT_EQ(GameCenter::UserName(), "");
    // Signed in already: 1, also in the call.
    SignIn();
    GameCenter::Authenticate();
    EXPECT_EQ(delivery->calls.back().argument, 1);
    EXPECT_EQ(GameCenter::UserName(), "Rusty");
    // Both answers went straight to the scripts. Only those that arrive from the worker are
    // queued.
    EXPECT_EQ(GameCenterCallbackQueue::Count(), 0u);
}

TEST_F(AppControllerGameCenterTest, TheGameCentreScreenCoversTheRootControllerAndTakesTheFocusUntilDone)
{
    LaunchAndStart();
    g_Events.clear();
    ak::ViewController* root = controller->rootController();
    ASSERT_NE(root, nullptr);
    struct Case
    {
        void (*show)();
        int viewState;
    };
    // The two screens go through the same steps and differ in the state they open with.
    for (const Case& c : {Case{&GameCenter::ShowAchievementsUI, gk::kGameCenterViewStateAchievements},
                          Case{&GameCenter::ShowLeaderboardUI, gk::kGameCenterViewStateLeaderboards}})
    {
        c.show();
        auto* screen = dynamic_cast<gk::GameCenterViewController*>(root->PresentedViewController());
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->viewState, c.viewState);
        // Showing the screen takes the focus but sends no pause, so the list has one entry until
        // Done is pressed and gives the focus back.
        EXPECT_EQ(g_Events, (std::vector<std::string>{"focus 0"}));
        screen->PressDone();
        EXPECT_EQ(root->PresentedViewController(), nullptr);
        EXPECT_EQ(g_Events, (std::vector<std::string>{"focus 0", "focus 1"}));
        g_Events.clear();
    }
    // Without the service's screen nothing is shown and the focus stays.
    gk::GameCenterViewController::SetAvailable(false);
    GameCenter::ShowAchievementsUI();
    gk::GameCenterViewController::SetAvailable(true);
    EXPECT_EQ(root->PresentedViewController(), nullptr);
    EXPECT_TRUE(g_Events.empty());
}

TEST_F(AppControllerGameCenterTest, SignalsReachTheScriptsOnePerFrameInQueueOrder)
{
    LaunchAndStart();
    gk::SetInstalled(true);
    // The service is there but nobody is signed in, so the answer has to come from the player. It
    // arrives through the worker and is queued instead of being given in the call.
    gk::SetLocalPlayerForTests(gk::LocalPlayerInfo{false, "", "", false});
    GameCenter::Authenticate(); // the player declines: 0, queued
    gk::WaitForCompletions();
    SignIn();
    GameCenter::ReportScore(10, "best");
    // The failure applies to the next report, so it has to stand between the two: the first
    // succeeds and the second does not.
    gk::FailNext("reportScore", "offline");
    GameCenter::ReportScore(20, "best");
    gk::WaitForCompletions();
    EXPECT_TRUE(delivery->calls.empty()); // nothing reaches scripts from the worker
    // The queue holds the refused sign-in, the successful score and the failed one. The three
    // frames below take them out one at a time, in this order.
    EXPECT_EQ(GameCenterCallbackQueue::Count(), 3u);
    backend->RunFrames(1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"AuthenticateCallbackWrapper 0"}));
    backend->RunFrames(1);
    backend->RunFrames(1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"AuthenticateCallbackWrapper 0", "ScoreCallbackWrapper 1",
                                                 "ScoreCallbackWrapper 0"}));
    // The failed report sent its signal but stored nothing.
    EXPECT_EQ(gk::ScoresForTests("best").size(), 1u);
}

TEST_F(AppControllerGameCenterTest, ACallbackThatQueuesAnotherRunsItInTheNextFrame)
{
    LaunchAndStart();
    // Pushed without an argument, a callback carries -1000, as the expected text below shows.
    GameCenterCallbackQueue::Push("TriggerUsersCallbackWrapper");
    delivery->onCall = []
    {
        static bool once = false;
        if (!once)
        {
            once = true;
            GameCenterCallbackQueue::Push("TriggerFriendsCallbackWrapper", 1);
        }
    };
    // The callback queued during this frame is not run in it, even though the queue is being
    // worked on at that moment. A callback that always queues another can therefore not hold up a
    // frame.
    backend->RunFrames(1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"TriggerUsersCallbackWrapper -1000"}));
    backend->RunFrames(1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"TriggerUsersCallbackWrapper -1000",
                                                 "TriggerFriendsCallbackWrapper 1"}));
}

TEST_F(AppControllerGameCenterTest, ScoresArriveSplitIntoTheirLowAndHighWords)
{
    LaunchAndStart();
    SignIn();
    // The scripts receive a 64-bit score as two signed 32-bit halves. 2^32 + 5 gives low 5 and
    // high 1; 0xFFFFFFFF fills the low half, which reads as -1 while the high half is 0, so the
    // reader has to treat the low half as unsigned.
    const struct
    {
        int64_t value;
        int32_t low, high;
    } cases[] = {{(int64_t(1) << 32) + 5, 5, 1}, {7, 7, 0}, {int64_t(0xFFFFFFFF), -1, 0}};
    for (const auto& c : cases)
    {
        // The service keeps scores between the rows. Resetting it drops the previous score and the
        // player, who therefore signs in again.
        gk::ResetForTests();
        SignIn();
        GameCenter::ReportScore(c.value, "distance");
        GameCenter::LoadScores("distance");
        Settle(2);
        ASSERT_EQ(delivery->scores.size(), 1u) << c.value;
        EXPECT_EQ(delivery->scores[0].valueLow, c.low) << c.value;
        EXPECT_EQ(delivery->scores[0].valueHigh, c.high) << c.value;
        EXPECT_EQ(delivery->scores[0].playerID, "G:1");
        EXPECT_EQ(delivery->scores[0].rank, 1);
    }
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ScoreLoaderCallbackWrapper 1"), 3);
}

TEST_F(AppControllerGameCenterTest, ProgressIsReportedOnlyWhenItRaisesTheCachedAchievement)
{
    LaunchAndStart();
    SignIn();
    gk::Achievement sixty;
    sixty.identifier = "wheels";
    sixty.percentComplete = 60;
    // This goes to the service directly, past the game centre layer, so the layer knows of the 60
    // percent only after LoadAchievements has filled its cache.
    gk::ReportAchievement(sixty, [](const gk::Error&) {});
    GameCenter::LoadAchievements();
    Settle(1);
    ASSERT_EQ(delivery->achievements.size(), 1u);
    EXPECT_EQ(delivery->achievements[0].identifier, "wheels");
    // 50 does not raise the cached 60, so the signal is 0 and the service keeps 60. 80 does and is
    // stored. "wings" is not in the cache, so its first progress is reported whatever it is.
    const struct
    {
        const char* id;
        double progress;
        int32_t signal;
        double stored;
    } cases[] = {{"wheels", 50, 0, 60}, {"wheels", 80, 1, 80}, {"wings", 30, 1, 30}};
    for (const auto& c : cases)
    {
        delivery->calls.clear();
        GameCenter::ReportProgress(c.id, c.progress);
        Settle(1);
        EXPECT_EQ(Calls(), (std::vector<std::string>{"ProgressCallbackWrapper " + std::to_string(c.signal)})) << c.id;
        // The starting value of -1 makes an achievement missing from the service fail the
        // comparison.
        double stored = -1;
        for (const gk::Achievement& a : gk::AchievementsForTests())
            if (a.identifier == c.id)
                stored = a.percentComplete;
        EXPECT_EQ(stored, c.stored) << c.id << " " << c.progress;
    }
}

TEST_F(AppControllerGameCenterTest, ALeaderboardForPlayersKeepsWhatWasAskedBeforeThePlayersArrived)
{
    LaunchAndStart();
    // The score is the character code of the digit times ten: 490 for G:1, 500 for G:2 and 510 for
    // G:3. The last one signed in remains the local player.
    for (const char* id : {"G:1", "G:2", "G:3"})
    {
        SignIn(id);
        GameCenter::ReportScore(id[2] * 10, "best");
    }
    gk::WaitForCompletions();
    GameCenterCallbackQueue::ClearForTests(); // the reports' signals
    gk::SetLeaderboardTitleForTests("best", "Best distance");
    int owner = 0;
    // The player lookup is held back so that Load is called before it ends. The board has to
    // remember the request and carry it out once the players are known.
    gk::DelayNext("loadPlayers", 20);
    auto board = std::make_unique<NativeLeaderboard>(&owner, std::vector<std::string>{"G:1", "G:3"});
    board->Load("best", gk::kTimeScopeAllTime, 0, 1, 10);
    EXPECT_TRUE(board->Loading());
    Settle(2);
    EXPECT_FALSE(board->Loading());
    EXPECT_EQ(delivery->owner, &owner);
    ASSERT_EQ(delivery->scores.size(), 2u); // only the two players, ranked
    // G:3 leads with 510 before G:1 with 490; the 500 of G:2 is left out because that player was
    // not asked for, and the range counts two.
    EXPECT_EQ(delivery->scores[0].playerID, "G:3");
    EXPECT_EQ(delivery->scores[1].playerID, "G:1");
    EXPECT_EQ(delivery->localScore, "G:3");
    EXPECT_EQ(delivery->maxRange, 2u);
    EXPECT_EQ(delivery->title, "Best distance");
    EXPECT_EQ(Calls().back(), "LeaderboardCallbackWrapper 1");
    // A record released while its load is in flight hears nothing more.
    board->Load("best", gk::kTimeScopeAllTime, 0, 1, 10);
    // The board goes while its request is still running. The completion must notice that, as there
    // is no longer an object to deliver to.
    board.reset();
    delivery->calls.clear();
    Settle(2);
    EXPECT_TRUE(delivery->calls.empty());
}

// Ad views in the running player: events only raise the deferred flags, which reach scripts next frame.
std::vector<std::string> g_AdCalls;

class AppControllerAdTest : public AppControllerTest
{
protected:
    void SetUp() override
    {
        AppControllerTest::SetUp();
        g_AdCalls.clear();
        DeferredEventScriptCalls calls;
        // A script call is stored as namespace, class and method in one text, such as
        // "TorvoEngine.iOS.ADBannerView::FireBannerWasClicked", so a test can count it by name.
        calls.invokeStatic = [](const char* ns, const char* cls, const char* method)
        { g_AdCalls.push_back(std::string(ns) + "." + cls + "::" + method); };
        // Deferred pauses go to the list of ad calls here, while pauses sent at once still go to
        // g_Events through the engine hooks of the base.
        calls.broadcastPause = [](bool paused) { g_AdCalls.push_back(paused ? "pause true" : "pause false"); };
        SetDeferredEventScriptCalls(calls);
        SetTargetFrameRate(60);
    }
    void TearDown() override
    {
        SetDeferredEventScriptCalls(DeferredEventScriptCalls());
        AppControllerTest::TearDown();
    }
    // Counting one call by name leaves a test independent of other events that the same frame may
    // deliver.
    size_t Count(const std::string& call) const { return std::count(g_AdCalls.begin(), g_AdCalls.end(), call); }
};

TEST(BannerLayout, LayoutCodesPlaceTheCentre)
{
    const ak::Size parent{320, 480}, banner{320, 50}, rect{300, 250};
    const ak::Point user{100, 200};
    // A rectangle's code is the vertical place plus four times the horizontal one: 9 is 1 + 2 * 4,
    // the bottom and the centre, and 7 is 3 + 1 * 4, manual and right. The centre then follows
    // from the sizes: 480 - 250 / 2 = 355 for the bottom and 320 - 300 / 2 = 170 for the right.
    const struct
    {
        int32_t layout, type;
        bool showing;
        ak::Size size;
        ak::Point centre;
    } cases[] = {
        {1, 0, true, banner, {160, 455}},  // bottom: H - h / 2
        {1, 0, false, banner, {160, 530}}, // not shown yet: H + h
        {0, 0, true, banner, {160, 25}},   // top
        {-1, 0, true, banner, {160, 200}}, // manual banner: centred horizontally, y from the user
        {9, 1, true, rect, {160, 355}},    // rectangle: vertical 1 (bottom), horizontal 2 (centre)
        {2, 1, true, rect, {150, 240}},    // vertical centre, horizontal left
        {7, 1, true, rect, {170, 200}},    // vertical manual, horizontal right
        {-1, 1, true, rect, {100, 200}},   // manual rectangle
    };
    for (const auto& c : cases)
    {
        const ak::Point p = BannerCenterInParent(c.layout, c.type, c.showing, parent, c.size, user);
        EXPECT_EQ(p.x, c.centre.x) << "layout " << c.layout << " type " << c.type;
        EXPECT_EQ(p.y, c.centre.y) << "layout " << c.layout << " type " << c.type;
    }
}

TEST_F(AppControllerAdTest, ABannerClickReachesTheScriptsOnceNextFrameAndPausesOnlyInsideTheApp)
{
    LaunchAndStart();
    auto parent = std::make_shared<ak::View>(ak::Rect{ak::Point{}, ak::Size{320, 480}});
    // Layout 1 is the bottom. Until it is shown, the banner's centre lies its own height below the
    // parent's lower edge.
    auto banner = std::make_unique<TorvoADBanner>(parent.get(), 1);
    EXPECT_EQ(banner->center().y, 480 + 50); // below the visible area until shown
    banner->view()->LoadAdForTests();
    banner->showBanner(true);
    EXPECT_TRUE(banner->adVisible());
    EXPECT_EQ(banner->center().x, 160);
    // The centre is now half the banner's height above the lower edge: 480 - 25 = 455.
    EXPECT_EQ(banner->center().y, 480 - 25);

    // False means that the ad opens inside the application. It covers the game, so the player is
    // paused until the action finishes.
    ASSERT_TRUE(banner->view()->ClickForTests(false));
    EXPECT_TRUE(PlayerIsPausedIOS());
    banner->view()->FinishActionForTests();
    EXPECT_FALSE(PlayerIsPausedIOS());
    EXPECT_EQ(Count("TorvoEngine.iOS.ADBannerView::FireBannerWasClicked"), 0u); // only a flag so far
    backend->RunFrames(1);
    EXPECT_EQ(Count("TorvoEngine.iOS.ADBannerView::FireBannerWasClicked"), 1u);
    // Three more frames add nothing, since delivering the event takes its flag down.
    backend->RunFrames(3);
    EXPECT_EQ(Count("TorvoEngine.iOS.ADBannerView::FireBannerWasClicked"), 1u);

    // Leaving the application does not pause the player.
    ASSERT_TRUE(banner->view()->ClickForTests(true));
    EXPECT_FALSE(PlayerIsPausedIOS());
    banner->view()->FinishActionForTests();

    // A failed load moves the shown banner below the visible area again.
    banner->view()->FailForTests("no fill");
    EXPECT_FALSE(banner->adVisible());
    EXPECT_EQ(banner->center().y, 480 + 50);
    backend->RunFrames(1);
    EXPECT_EQ(Count("TorvoEngine.iOS.ADBannerView::FireBannerFailedToLoad"), 1u);
    // The view is checked on its parent first, so that the empty parent at the end shows a removal
    // and not a view that was never added.
    ads::BannerView* view = banner->view();
    EXPECT_EQ(view->Superview(), parent.get());
    banner.reset();
    backend->RunFrames(1); // the view leaves its parent on a later turn
    EXPECT_TRUE(parent->Subviews().empty());
}

TEST_F(AppControllerAdTest, AnInterstitialPausesWhileItCoversTheGameAndIsReplacedAfterAFailure)
{
    LaunchAndStart();
    ak::ViewController* rootController = controller->window()->RootViewController();
    ASSERT_NE(rootController, nullptr);
    // The ad is created with shared ownership of the root controller, which the window hands out
    // as a plain pointer.
    std::shared_ptr<ak::ViewController> root = rootController->shared_from_this();
    // Live ads are counted from this value, so one left by other code would not upset the
    // comparisons.
    const int live = ads::InterstitialAd::LiveCount();
    std::shared_ptr<TorvoInterstitialAd> ad = TorvoInterstitialAd::Create(root, false);
    EXPECT_EQ(ads::InterstitialAd::LiveCount(), live + 1);
    ads::InterstitialAd* first = ad->interstitial();
    first->LoadForTests();
    ad->show();
    EXPECT_TRUE(first->Presented());
    EXPECT_TRUE(PlayerIsPausedIOS()); // the game's view disappeared behind it
    EXPECT_TRUE(first->ClickForTests(false));
    first->FinishActionForTests();
    EXPECT_FALSE(PlayerIsPausedIOS());
    // Loading and viewing raised one flag each; a single frame delivers both.
    backend->RunFrames(1);
    EXPECT_EQ(Count("TorvoEngine.iOS.ADInterstitialAd::FireInterstitialWasLoaded"), 1u);
    EXPECT_EQ(Count("TorvoEngine.iOS.ADInterstitialAd::FireInterstitialWasViewed"), 1u);
    EXPECT_EQ(ad->interstitial(), nullptr); // used, and no automatic reload

    // A load failure always replaces the ad.
    ad->reloadAD();
    ads::InterstitialAd* second = ad->interstitial();
    ASSERT_NE(second, nullptr);
    second->FailForTests("no fill");
    backend->RunFrames(1);
    ASSERT_NE(ad->interstitial(), nullptr);
    // The count is still one above the start: the failed ad was destroyed when its replacement was
    // made, although the reload option is off.
    EXPECT_EQ(ads::InterstitialAd::LiveCount(), live + 1);
    ad.reset();
    EXPECT_EQ(ads::InterstitialAd::LiveCount(), live);
}

TEST_F(AppControllerTest, AWebPageShowsOnTheKeyWindowAFailureInRedAndCloseLetsThePlayerRun)
{
    LaunchAndStart();
    ak::Window* window = ak::Application::Shared().KeyWindow();
    ASSERT_NE(window, nullptr);
    // The bar is hidden beforehand, so that the test can see the page bring it up and closing put
    // the old state back.
    ak::SetStatusBarHidden(true);
    WebViewController page;
    EXPECT_EQ(page.closeButton()->Title(), "Close");
    // The page leaves 16 points at the top. Its 432 points end at 448, where the button starts,
    // and the button's 32 end at 480, so the two meet without a gap.
    EXPECT_EQ(page.webView()->Frame(), (ak::Rect{ak::Point{0, 16}, ak::Size{320, 432}}));
    EXPECT_EQ(page.closeButton()->Frame(), (ak::Rect{ak::Point{0, 448}, ak::Size{320, 32}}));
    page.load("file:///no/such/folder/page.html");
    EXPECT_EQ(page.webView()->Superview(), window);
    EXPECT_EQ(page.closeButton()->Superview(), window);
    EXPECT_FALSE(ak::IsStatusBarHidden());
    // The file does not exist, and the load reports that on a later turn, not inside load.
    backend->RunFrames(3);
    EXPECT_EQ(page.errorPage(), "<html><center><font size=+5 color='red'>An error occurred:<br>The operation "
                                "couldn't be completed. (NSURLErrorDomain error -1100.)</font></center></html>");
    EXPECT_EQ(page.webView()->CurrentURL(), "about:blank");

    PlayerSetPausedIOS(true);
    // The pause just made for the test has sent its own message, which has to go before the check
    // that closing sends none.
    g_Events.clear();
    ASSERT_TRUE(page.closeButton()->Tap());
    // Closing sets the pause state alone; no pause message reaches the scripts.
    EXPECT_TRUE(g_Events.empty());
    EXPECT_EQ(page.webView()->Superview(), nullptr);
    EXPECT_EQ(page.closeButton()->Superview(), nullptr);
    EXPECT_TRUE(ak::IsStatusBarHidden());
    EXPECT_FALSE(PlayerIsPausedIOS());
    EXPECT_FALSE(page.closeButton()->Tap()); // off the window it takes no taps
    // The status bar state is shared by the process, so it is left visible for the tests that
    // follow.
    ak::SetStatusBarHidden(false);
}

namespace
{
// The full-screen movie on the movie-player controller (no AVKit): the engine pauses from the start to the
// finish, the movie view (inside the cancel view with cancel on touch) fills the root view and follows its
// layout, and each way of ending it takes it away and lets the engine run; known source and media types
// keep it playing.
TEST_F(AppControllerTest, AMoviePlayerMoviePausesTheEngineFromItsStartToEachOfItsEndings)
{
    LaunchAndStart();
    // With the frameworks gone the movie falls back to the movie-player controller. The class is
    // reset as well, so that nothing it remembers about AVKit from an earlier test decides the
    // choice.
    ak::UninstallAllFrameworks();
    AVKitVideoPlayback::ResetClassForTests();
    ak::View* root = controller->rootView();
    ASSERT_NE(root, nullptr);
    enum Ending
    {
        kPlayedToEnd,
        kTouch,
        kUnknownSource,
        kNoMedia,
        kExitFullscreen
    };
    const struct
    {
        const char* name;
        Ending ending;
        bool cancelOnTouch;
    } cases[] = {
        {"played to its end", kPlayedToEnd, false},     {"a touch ended", kTouch, true},
        {"unknown source type", kUnknownSource, false}, {"no media types", kNoMedia, true},
        {"left full screen", kExitFullscreen, false},
    };
    for (const auto& c : cases)
    {
        g_Events.clear();
        PlayFullScreenMovieIOS("file:///movies/intro.mp4", 0x102030ff, 2, 1, c.cancelOnTouch);
        // The pause is in force as soon as the call returns, before any frame has run and before
        // the movie player is looked at.
        EXPECT_TRUE(PlayerIsPausedIOS()) << c.name;
        backend->RunFrames(1);
        auto* movie = dynamic_cast<MPVideoPlayback*>(CurrentFullScreenMovie());
        ASSERT_NE(movie, nullptr) << c.name;
        ak::MoviePlayerController* player = movie->moviePlayer();
        ASSERT_NE(player, nullptr) << c.name;
        EXPECT_EQ(player->ContentURL(), "file:///movies/intro.mp4");
        EXPECT_EQ(player->backgroundColor, 0x102030ffu);
        EXPECT_EQ(player->controlStyle, 2);
        EXPECT_EQ(player->PrepareCount(), 1);
        std::shared_ptr<ak::View> movieView = player->GetView();
        EXPECT_EQ(movieView->Frame(), root->Bounds()) << c.name;
        // With cancel on touch the movie view lies inside the touch view, which in turn lies in
        // the root; without it the movie view is placed in the root directly.
        ak::View* outermost = c.cancelOnTouch ? movie->cancelOnTouchView() : movieView.get();
        ASSERT_NE(outermost, nullptr) << c.name;
        EXPECT_EQ(outermost->Superview(), root) << c.name;
        if (c.cancelOnTouch)
        {
            EXPECT_EQ(movieView->Superview(), movie->cancelOnTouchView()) << c.name;
        }
        // Known values come first, so that the 0 set by two of the endings is a change to an
        // unknown source or to no media.
        player->ScriptSourceType(1);
        player->ScriptMediaTypes(3);
        // A touch that has only begun, one that was cancelled, and one that ends without cancel on touch
        // end nothing.
        const int touch = backend->TouchBegan(ak::Point{100, 100});
        backend->RunFrames(1);
        if (c.ending != kTouch)
        {
            if (c.cancelOnTouch)
                backend->TouchCancelled(touch);
            else
                backend->TouchEnded(touch);
        }
        // The movie has to be running at this point, or the checks after the switch would pass
        // without the ending having done anything.
        ASSERT_TRUE(IsFullScreenMoviePlayingIOS()) << c.name;
        EXPECT_TRUE(PlayerIsPausedIOS()) << c.name;
        switch (c.ending)
        {
        case kPlayedToEnd:
            player->ScriptFinish(0);
            break;
        case kTouch:
            backend->TouchEnded(touch);
            break;
        case kUnknownSource:
            player->ScriptSourceType(0);
            break;
        case kNoMedia:
            player->ScriptMediaTypes(0);
            break;
        case kExitFullscreen:
            ak::NotificationCenter::Default().Post(ak::kMoviePlayerDidExitFullscreenNotification, player);
            break;
        }
        backend->RunFrames(1);
        EXPECT_FALSE(IsFullScreenMoviePlayingIOS()) << c.name;
        EXPECT_FALSE(PlayerIsPausedIOS()) << c.name;
        // The test shares ownership of the view, so it can still ask for its parent after the
        // movie itself has gone.
        EXPECT_EQ(movieView->Superview(), nullptr) << c.name;
        EXPECT_EQ(root->Subviews().size(), 0u) << c.name;
        EXPECT_TRUE(std::find(g_Events.begin(), g_Events.end(), "pause 1") != g_Events.end()) << c.name;
        EXPECT_EQ(g_Events.back(), "pause 0") << c.name;
    }
}

// The natural size decides between aspect fit and fill once it is known; the root view's layout keeps
// the movie view on its bounds.
TEST_F(AppControllerTest, AMoviePlayerMovieOfTheScreensShapeSwitchesFromAspectFitToFill)
{
    LaunchAndStart();
    ak::UninstallAllFrameworks();
    AVKitVideoPlayback::ResetClassForTests();
    const ak::Size screen = controller->rootView()->Bounds().size;
    // Mode 1 is aspect fit and 2 is aspect fill. A video of the screen's size, or three times as
    // large, has the same shape and switches from 1 to 2; 640 x 480 has another shape and stays at
    // 1. Mode 0 is left alone even when the shape matches.
    const struct
    {
        ak::Size video;
        int32_t mode, expected;
    } cases[] = {
        {screen, 1, 2},
        {ak::Size{screen.width * 3, screen.height * 3}, 1, 2},
        {ak::Size{640, 480}, 1, 1},
        {screen, 0, 0},
    };
    for (const auto& c : cases)
    {
        PlayFullScreenMovieIOS("file:///movies/intro.mp4", 0, 0, c.mode, true);
        backend->RunFrames(1);
        auto* movie = dynamic_cast<MPVideoPlayback*>(CurrentFullScreenMovie());
        ASSERT_NE(movie, nullptr);
        // The natural size becomes known only after the movie has started, so the choice of mode
        // has to follow this change.
        movie->moviePlayer()->ScriptNaturalSize(c.video);
        EXPECT_EQ(movie->moviePlayer()->scalingMode, c.expected) << c.video.width << " x " << c.video.height;
        FinishFullScreenMovieIOS();
    }
    PlayFullScreenMovieIOS("file:///movies/intro.mp4", 0, 0, 1, true);
    backend->RunFrames(1);
    auto* movie = dynamic_cast<MPVideoPlayback*>(CurrentFullScreenMovie());
    ASSERT_NE(movie, nullptr);
    // Both frames are spoiled on purpose. The posted notification has to repair the movie view and
    // the root's own layout the touch view.
    movie->moviePlayer()->GetView()->SetFrame(ak::Rect{ak::Point{}, ak::Size{10, 10}});
    movie->cancelOnTouchView()->SetFrame(ak::Rect{ak::Point{}, ak::Size{10, 10}});
    ak::NotificationCenter::Default().Post(kTorvoViewDidLayoutSubviews, nullptr);
    EXPECT_EQ(movie->moviePlayer()->GetView()->Frame(), controller->rootView()->Bounds());
    controller->rootView()->LayoutSubviews();
    EXPECT_EQ(movie->cancelOnTouchView()->Frame(), controller->rootView()->Bounds());
    StopAllMoviesIOS();
    EXPECT_FALSE(PlayerIsPausedIOS());
}

// The full-screen movie on AVKit's player controller: presented from the top-most controller once the
// video is ready (aspect fill for a video of the screen's shape), turning as the root controller allows,
// and finished by its end, a failure, the Done button or a tap with cancel on touch.
TEST_F(AppControllerTest, AnAVKitMovieIsPresentedWhenReadyAndEachEndingDismissesItAndResumes)
{
    LaunchAndStart();
    ak::InstallAVKitFramework();
    AVKitVideoPlayback::ResetClassForTests();
    ASSERT_TRUE(AVKitVideoPlayback::IsSupported());
    const std::string file = m_Folder + "/intro.mp4";
    // The movie has to exist as a file at the URL, though its content does not matter: the script
    // below says how the item behaves. The temporary stream closes at the end of the statement, so
    // the file is complete before it is used.
    std::ofstream(file) << "movie";
    const std::string url = "file://" + file;
    const ak::Size screen = controller->rootView()->Bounds().size;
    ak::AVItemScript script;
    // The video gets the size of the screen, which is what turns the requested aspect fit into the
    // aspect fill expected below.
    script.videoWidth = int(screen.width);
    script.videoHeight = int(screen.height);
    script.duration = 2;
    ak::AVScripts::Set(url, script);
    ak::AVItemScript failing = script;
    failing.ready = false;
    // The failing item uses the same file under a URL of its own, so both scripts can be in place
    // at once.
    ak::AVScripts::Set(url + "?broken", failing);
    enum Ending
    {
        kEnd,
        kDone,
        kTap,
        kFailure
    };
    const struct
    {
        const char* name;
        Ending ending;
        std::string url;
    } cases[] = {
        {"played to its end", kEnd, url},
        {"the Done button", kDone, url},
        {"a tap", kTap, url},
        {"a failing item", kFailure, url + "?broken"},
    };
    ak::ViewController* root = controller->window()->RootViewController();
    for (const auto& c : cases)
    {
        // Cancel on touch is on for the tap alone; the other cases use it being off to show that a
        // tap then does nothing.
        PlayFullScreenMovieIOS(c.url.c_str(), 0, 0, 1, c.ending == kTap);
        EXPECT_TRUE(PlayerIsPausedIOS()) << c.name;
        auto* movie = dynamic_cast<AVKitVideoPlayback*>(CurrentFullScreenMovie());
        ASSERT_NE(movie, nullptr) << c.name;
        // Loading and preparing the item take turns of the main run loop, so the controller cannot
        // be there right after the call.
        backend->RunFrames(3);
        // An item that fails never becomes ready, so no controller is presented for it, and that
        // case goes straight to the checks at the end.
        if (c.ending != kFailure)
        {
            ak::AVPlayerViewController* shown = movie->videoViewController();
            ASSERT_NE(shown, nullptr) << c.name;
            // The movie's controller must be the one on top, or the user could not see it or reach
            // its controls.
            EXPECT_EQ(TopMostController(), shown) << c.name;
            EXPECT_FALSE(shown->showsPlaybackControls) << c.name;
            EXPECT_EQ(shown->videoGravity, ak::kAVLayerVideoGravityResizeAspectFill) << c.name;
            ASSERT_NE(shown->player, nullptr) << c.name;
            EXPECT_NE(shown->player->Rate(), 0) << c.name;
            // While it covers the root, the movie's controller decides how the interface may turn,
            // so it has to give the root's answer.
            EXPECT_EQ(shown->SupportedInterfaceOrientations(), root->SupportedInterfaceOrientations())
                << c.name;
            EXPECT_TRUE(PlayerIsPausedIOS()) << c.name;
            // A tap without cancel on touch ends nothing.
            if (c.ending != kTap)
            {
                EXPECT_EQ(ak::TapGestureRecognizer::Tap(*shown->GetView(), 1), 0) << c.name;
            }
            switch (c.ending)
            {
            case kEnd:
                // The item lasts 2 seconds, so 2.5 take the clock past its end; the turn then lets
                // the end notification arrive.
                backend->AdvanceTime(2.5);
                backend->Turn();
                break;
            case kDone:
                shown->UserDone();
                break;
            case kTap:
                EXPECT_EQ(ak::TapGestureRecognizer::Tap(*shown->GetView(), 1), 1);
                break;
            case kFailure:
                break;
            }
        }
        // These frames give the dismissal time to finish, and in the failing case also the report
        // of the failure.
        backend->RunFrames(30);
        EXPECT_FALSE(IsFullScreenMoviePlayingIOS()) << c.name;
        EXPECT_FALSE(PlayerIsPausedIOS()) << c.name;
        // The root is on top again, so the movie's controller was really dismissed and not merely
        // stopped.
        EXPECT_EQ(TopMostController(), root) << c.name;
    }
    ak::UninstallAllFrameworks();
    AVKitVideoPlayback::ResetClassForTests();
}

} // namespace
