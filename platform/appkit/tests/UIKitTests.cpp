/*
 * Runs the application, window, view, display link, device and tap recognizer code against the
 * headless back end and checks the results. Most tests share a fixture that resets the
 * process-wide singletons, installs a back end and keeps a raw pointer to it. Through that pointer
 * a test injects lifecycle changes, touches, rotations or refreshes, then compares logs of
 * strings, in order, with the expected ones. Time is the back end's virtual clock, a sixtieth of a
 * second per refresh, so tick counts and times can be checked exactly. Tests of ApplicationMain
 * remove the fixture's back end first and pass in their own.
 */
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/GestureRecognizers.h"
#include "platform/appkit/UIKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <cmath>
#include <unistd.h>

using namespace ak;

namespace
{
// Writes down each callback as a string in the order of arrival, so one comparison of the whole
// list catches a missing, repeated or misplaced call.
class RecordingDelegate : public ApplicationDelegate
{
public:
    std::vector<std::string> calls;
    // Runs inside DidBecomeActive, after "active" is logged. It is empty unless a test sets it,
    // and calling an empty std::function throws, hence the check before the call.
    std::function<void()> onActive;
    bool DidFinishLaunching(Application&, const Value& options) override
    {
        // The suffix shows whether the launch options arrived: the fixture sets "k", giving
        // "launch k", while a back end made without launch options gives plain "launch".
        calls.push_back("launch" + std::string(options.Find("k") ? " k" : ""));
        return true;
    }
    void DidBecomeActive(Application&) override
    {
        calls.push_back("active");
        if (onActive)
            onActive();
    }
    void WillResignActive(Application&) override { calls.push_back("resign"); }
    void DidEnterBackground(Application&) override { calls.push_back("background"); }
    void WillEnterForeground(Application&) override { calls.push_back("foreground"); }
    void DidReceiveMemoryWarning(Application&) override { calls.push_back("memory"); }
    void WillTerminate(Application&) override { calls.push_back("terminate"); }
    bool OpenURL(Application&, const std::string& url, const Value& source, const Value&) override
    {
        calls.push_back("url " + url + (source.IsNone() ? "" : " from " + source.AsString()));
        return true;
    }
};

// The singletons outlive each test, so they are reset both before and after it; otherwise links,
// observers or delegates of one test would act in the next.
class AppKitFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string name = (std::filesystem::temp_directory_path() / "appkit_ui_XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters in place, so it needs the string's
        // own writable buffer. On failure the assertion leaves SetUp before m_Folder is set, and
        // TearDown then has no folder to delete.
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        m_Folder = name;
        // Keeps the defaults these tests write in the temporary folder, apart from those of the
        // user running them.
        UserDefaults::SetStandardPathForTests(m_Folder + "/torvo.defaults");
        Application::Shared().ResetForTests();
        RunLoop::Main().ResetForTests();
        NotificationCenter::Default().RemoveAllObservers();
        HeadlessOptions options;
        options.launchOptions = Value::Dictionary();
        options.launchOptions.Set("k", Value(1));
        // Ownership passes to InstallBackend on the next line. The raw pointer is only for
        // injecting events and must not be used once RemoveBackend has been called.
        m_Backend = new HeadlessBackend(options);
        InstallBackend(std::unique_ptr<Backend>(m_Backend));
        m_Delegate = std::make_shared<RecordingDelegate>();
    }
    void TearDown() override
    {
        // The window goes first, while the application and the back end it was shown on are still
        // there.
        m_Window.reset();
        Application::Shared().ResetForTests();
        NotificationCenter::Default().RemoveAllObservers();
        RunLoop::Main().ResetForTests();
        RemoveBackend();
        UserDefaults::ResetStandardForTests();
        // With an error code remove_all reports a failed deletion through it instead of throwing,
        // so leftovers on disk do not fail a test.
        std::error_code error;
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder, error);
    }
    // Logs the name of each notification it is given, from this call on, so where a test calls it
    // decides what the log contains. The observer captures the fixture, which is why TearDown must
    // remove all observers before the fixture is destroyed.
    void ObserveAll()
    {
        NotificationCenter::Default().AddObserver(
            "", nullptr, [this](const Notification& n) { m_Posted.push_back(n.name); });
    }
    std::string m_Folder;
    HeadlessBackend* m_Backend = nullptr;
    std::shared_ptr<RecordingDelegate> m_Delegate;
    std::shared_ptr<Window> m_Window;
    std::vector<std::string> m_Posted;
};
} // namespace

TEST_F(AppKitFixture, LifecycleReachesTheDelegateThenTheNotificationCentre)
{
    // Must come before Launch, or the launch and first activation notifications would be missed.
    ObserveAll();
    m_Backend->Launch(m_Delegate);
    m_Backend->ResignActive();
    m_Backend->ResignActive(); // already inactive: nothing
    m_Backend->BecomeActive();
    m_Backend->EnterBackground(); // resigns first
    m_Backend->EnterForeground(); // then becomes active
    m_Backend->MemoryWarning();
    EXPECT_TRUE(m_Backend->OpenURL("torvo://x", Value("com.example")));
    m_Backend->Terminate();
    // Terminating twice still leaves one "terminate" in the delegate's log and one notification.
    m_Backend->Terminate();
    EXPECT_EQ(m_Delegate->calls, (std::vector<std::string>{"launch k", "active", "resign", "active", "resign",
                                                           "background", "foreground", "active", "memory",
                                                           "url torvo://x from com.example", "terminate"}));
    // One entry fewer than the delegate's eleven calls: opening a URL reaches the delegate but
    // posts no notification.
    EXPECT_EQ(m_Posted,
              (std::vector<std::string>{
                  kApplicationDidFinishLaunchingNotification, kApplicationDidBecomeActiveNotification,
                  kApplicationWillResignActiveNotification, kApplicationDidBecomeActiveNotification,
                  kApplicationWillResignActiveNotification, kApplicationDidEnterBackgroundNotification,
                  kApplicationWillEnterForegroundNotification, kApplicationDidBecomeActiveNotification,
                  kApplicationDidReceiveMemoryWarningNotification, kApplicationWillTerminateNotification}));
    EXPECT_TRUE(Application::Shared().StopRequested());
    EXPECT_EQ(Application::Shared().ExitCode(), 0);
}

TEST_F(AppKitFixture, WorkScheduledAtActivationRunsOnTheFirstFrameBeforeTheDisplayLink)
{
    std::vector<std::string> order;
    std::shared_ptr<DisplayLink> link;
    m_Delegate->onActive = [&]
    {
        // A delay of zero still means later: the block does not run inside Launch, as the empty
        // log after it shows, but on the first refresh.
        RunLoop::Main().PerformAfter(0,
                                     [&]
                                     {
                                         order.push_back("start");
                                         link = DisplayLink::Create([&](DisplayLink&)
                                                                    { order.push_back("tick"); });
                                         // The link is added in the middle of the first refresh
                                         // and still fires in it, because queued work runs before
                                         // the links. Two refreshes therefore give "start",
                                         // "tick", "tick"; with links served first there would be
                                         // only one tick.
                                         link->AddToMainRunLoop();
                                     });
    };
    m_Backend->Launch(m_Delegate);
    EXPECT_TRUE(order.empty());
    m_Backend->RunFrames(2);
    EXPECT_EQ(order, (std::vector<std::string>{"start", "tick", "tick"}));
    // The link's target writes to a local of this test, so the link is stopped before that local
    // goes away.
    link->Invalidate();
}

TEST_F(AppKitFixture, DisplayLinkFiresEveryIntervalRefreshesUnlessPaused)
{
    m_Backend->Launch(m_Delegate);
    int fired = 0;
    double lastTimestamp = 0;
    auto link = DisplayLink::Create(
        [&](DisplayLink& l)
        {
            ++fired;
            // lastTimestamp starts at 0, so even the first refresh must carry a time above zero,
            // and no two refreshes may share one.
            EXPECT_GT(l.Timestamp(), lastTimestamp);
            lastTimestamp = l.Timestamp();
        });
    link->AddToMainRunLoop();
    // If the second call registered the link again, the 120 refreshes below would count 240.
    link->AddToMainRunLoop(); // once only
    m_Backend->RunFrames(120);
    EXPECT_EQ(fired, 120);
    // Every second refresh fires: 120 refreshes add 60, taking the count from 120 to 180.
    link->SetFrameInterval(2);
    m_Backend->RunFrames(120);
    EXPECT_EQ(fired, 180);
    link->SetPaused(true);
    m_Backend->RunFrames(10);
    EXPECT_EQ(fired, 180);
    link->SetPaused(false);
    // An interval of 0 is raised to 1 and not taken as "never", so the next three refreshes add
    // three: 180 becomes 183.
    link->SetFrameInterval(0);
    EXPECT_EQ(link->FrameInterval(), 1);
    m_Backend->RunFrames(3);
    EXPECT_EQ(fired, 183);
    // The virtual clock advanced exactly 4 s + 13 refreshes.
    EXPECT_NEAR(CurrentMediaTime(), (240 + 10 + 3) / 60.0, 1e-9);
    // Dropping the last reference is enough to take a link off the active list; no Invalidate is
    // needed.
    link.reset();
    EXPECT_EQ(DisplayLink::ActiveCount(), 0u);
}

// Links fire in the order they were added, and the list may change while it is being walked. A
// removal takes effect at once, even for a link whose turn is still to come; an addition waits for
// the next refresh.
TEST_F(AppKitFixture, TargetsThatChangeTheLinksDuringARefreshAffectOnlyLaterRefreshes)
{
    m_Backend->Launch(m_Delegate);
    std::vector<std::string> order;
    std::shared_ptr<DisplayLink> first, second, third, added;
    first = DisplayLink::Create(
        [&](DisplayLink&)
        {
            order.push_back("first");
            // The size is 1 only on the very first call, so the changes are made once.
            if (order.size() == 1)
            {
                // Removes a later link and itself, and adds one, all within the same refresh.
                second->Invalidate();
                first->Invalidate();
                added = DisplayLink::Create([&](DisplayLink&) { order.push_back("added"); });
                added->AddToMainRunLoop();
            }
        });
    second = DisplayLink::Create([&](DisplayLink&) { order.push_back("second"); });
    third = DisplayLink::Create([&](DisplayLink&) { order.push_back("third"); });
    for (const auto& link : {first, second, third})
        link->AddToMainRunLoop();
    m_Backend->RunFrames(1);
    // "second" was due in this refresh but was invalidated before its turn, and "added" is not
    // served until the next one. "third" still runs, so removing the current link and the one
    // after it does not upset the walk.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "third"}));
    // The two left are "third" and "added".
    EXPECT_EQ(DisplayLink::ActiveCount(), 2u);
    m_Backend->RunFrames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "third", "third", "added"}));
    // A link destroyed by an earlier target of the same refresh is skipped.
    third.reset();
    added.reset();
    // Declared before the killer because the killer's target captures it by reference and resets
    // it when fired.
    std::shared_ptr<DisplayLink> victim;
    auto killer = DisplayLink::Create(
        [&](DisplayLink&)
        {
            order.push_back("killer");
            victim.reset();
        });
    victim = DisplayLink::Create([&](DisplayLink&) { order.push_back("victim"); });
    // The order of these two calls matters: the killer must be served first for the victim to be
    // destroyed while still waiting for its turn in the same refresh.
    killer->AddToMainRunLoop();
    victim->AddToMainRunLoop();
    order.clear();
    m_Backend->RunFrames(2);
    EXPECT_EQ(order, (std::vector<std::string>{"killer", "killer"}));
    killer.reset();
    EXPECT_EQ(DisplayLink::ActiveCount(), 0u);
}

namespace
{
// Logs one line per touch delivered to this view, with the position in the view's own coordinates
// cut to whole numbers.
class TouchView : public View
{
public:
    using View::View;
    std::vector<std::string> log;
    // Counts the touches in the whole event, which can exceed those passed to this view: with one
    // finger on the root and one on the child, the child sees 2 here but is handed only its own.
    size_t lastAll = 0;
    void Record(const char* what, const TouchSet& touches, const Event& e)
    {
        for (auto& t : touches)
        {
            const Point p = t->LocationInView(this);
            log.push_back(std::string(what) + " " + std::to_string((int)p.x) + "," +
                          std::to_string((int)p.y));
        }
        lastAll = e.allTouches.size();
    }
    void TouchesBegan(const TouchSet& t, const Event& e) override { Record("began", t, e); }
    void TouchesMoved(const TouchSet& t, const Event& e) override { Record("moved", t, e); }
    void TouchesEnded(const TouchSet& t, const Event& e) override { Record("ended", t, e); }
    void TouchesCancelled(const TouchSet& t, const Event& e) override { Record("cancelled", t, e); }
};
} // namespace

TEST_F(AppKitFixture, TouchesReachTheViewUnderThemInItsCoordinates)
{
    m_Backend->Launch(m_Delegate);
    m_Window = std::make_shared<Window>(Rect{Point{}, Screen::Main()->boundsSize});
    auto controller = std::make_shared<ViewController>();
    auto root = std::make_shared<TouchView>();
    // Placed off the origin so that the conversion shows: a touch at 110,230 in the window is
    // 10,30 in the child.
    auto child = std::make_shared<TouchView>(Rect{Point{100, 200}, Size{50, 50}});
    root->AddSubview(child);
    controller->SetView(root);
    m_Window->SetRootViewController(controller);
    m_Window->MakeKeyAndVisible();
    // The root view was made without a frame; becoming the root controller's view gives it the
    // window's size.
    EXPECT_EQ(root->Frame().size, (Size{375, 667}));

    const int a = m_Backend->TouchBegan(Point{10, 20});
    const int b = m_Backend->TouchBegan(Point{110, 230});
    m_Backend->TouchMoved(b, Point{120, 240});
    EXPECT_EQ(child->lastAll, 2u); // the event carries every live touch
    m_Backend->TouchEnded(a);
    m_Backend->TouchCancelled(b);
    EXPECT_EQ(m_Backend->LiveTouchCount(), 0u);
    EXPECT_EQ(root->log, (std::vector<std::string>{"began 10,20", "ended 10,20"}));
    // The child keeps the touch that began on it, even when it moves.
    EXPECT_EQ(child->log, (std::vector<std::string>{"began 10,30", "moved 20,40", "cancelled 20,40"}));

    // Hidden views take no touches: they fall through to the parent.
    child->hidden = true;
    // The inner call runs first and returns the touch's id, so this is a full press and release at
    // one point.
    m_Backend->TouchEnded(m_Backend->TouchBegan(Point{110, 230}));
    EXPECT_EQ(root->log.back(), "ended 110,230");

    // A view that goes away while touched no longer receives the touch.
    child->hidden = false;
    const int c = m_Backend->TouchBegan(Point{110, 230});
    // Three entries from the first touch plus this "began".
    EXPECT_EQ(child->log.size(), 4u);
    // The parent lets go of the child here and the test on the next line, so the view is destroyed
    // while a finger is still down on it.
    child->RemoveFromSuperview();
    child.reset();
    m_Backend->TouchMoved(c, Point{111, 231});
    m_Backend->TouchEnded(c);
    // The last entry is still the one from the hidden-child press: the orphaned touch is not
    // handed to the view now under it, yet it is still counted out when it ends.
    EXPECT_EQ(root->log.back(), "ended 110,230");
    EXPECT_EQ(m_Backend->LiveTouchCount(), 0u);
}

TEST_F(AppKitFixture, LayerDrawableFollowsBoundsTimesScale)
{
    // The half point tells scaling before rounding from scaling after it: 375.5 times 2 is 751,
    // while cutting to 375 first would give 750.
    View v(Rect{Point{}, Size{375.5, 667}});
    v.SetContentScaleFactor(2.0);
    EXPECT_EQ(v.GetLayer().DrawableWidth(), 751u);
    EXPECT_EQ(v.GetLayer().DrawableHeight(), 1334u);
    EXPECT_EQ(v.GetLayer().NativeWindow(), 0u); // headless: no window behind it
}

namespace
{
// Records each size transition it is told about and lets a test choose, through the mask, which
// orientations it accepts.
class RotatingController : public ViewController
{
public:
    uint32_t mask = kOrientationMaskAll;
    std::vector<int> angles;
    int completions = 0;
    uint32_t SupportedInterfaceOrientations() override { return mask; }
    void ViewWillTransitionToSize(Size, TransitionCoordinator& c) override
    {
        // Recovers the angle from the transform's first column. atan2 gives values from -180 to
        // 180, so a three-quarter turn reads as -90; rounding removes the floating-point error of
        // the sine and cosine.
        angles.push_back(
            (int)std::lround(std::atan2(c.targetTransform.b, c.targetTransform.a) * 180.0 / M_PI));
        // No animation is supplied, only a completion, which must still run once per transition.
        c.AnimateAlongside(nullptr, [this] { ++completions; });
    }
};
} // namespace

TEST_F(AppKitFixture, DeviceRotationTurnsTheInterfaceWhenTheRootControllerAllowsIt)
{
    m_Backend->Launch(m_Delegate);
    m_Window = std::make_shared<Window>(Rect{Point{}, Screen::Main()->boundsSize});
    auto controller = std::make_shared<RotatingController>();
    controller->SetView(std::make_shared<View>());
    m_Window->SetRootViewController(controller);
    m_Window->MakeKeyAndVisible();

    m_Backend->RotateDevice(kOrientationLandscapeRight);
    EXPECT_EQ(Application::Shared().StatusBarOrientation(), kOrientationLandscapeRight);
    // A quarter turn swaps the sides, 375 by 667 becoming 667 by 375, and window, screen and root
    // view must all agree.
    EXPECT_EQ(m_Window->Frame().size, (Size{667, 375}));
    EXPECT_EQ(Screen::Main()->boundsSize, (Size{667, 375}));
    EXPECT_EQ(controller->GetView()->Frame().size, (Size{667, 375}));
    m_Backend->RotateDevice(kOrientationLandscapeLeft);
    m_Backend->RotateDevice(kOrientationPortraitUpsideDown);
    // Each angle is measured from the previous orientation, not from portrait: 90 to landscape
    // right, a half turn to landscape left, then -90 to upside down.
    EXPECT_EQ(controller->angles, (std::vector<int>{90, 180, -90}));
    EXPECT_EQ(controller->completions, 3);

    // The mask has one bit per orientation, at the position of its value.
    controller->mask = 1u << kOrientationPortrait;
    m_Backend->RotateDevice(kOrientationLandscapeLeft);
    // The device turned but the controller refused, so the interface stays where it was and no
    // fourth transition is reported.
    EXPECT_EQ(Application::Shared().StatusBarOrientation(), kOrientationPortraitUpsideDown);
    EXPECT_EQ(controller->angles.size(), 3u);

    // A root controller locked to landscape turns the interface when it takes over.
    auto locked = std::make_shared<RotatingController>();
    locked->mask = 1u << kOrientationLandscapeRight;
    locked->SetView(std::make_shared<View>());
    m_Window->SetRootViewController(locked);
    EXPECT_EQ(Application::Shared().StatusBarOrientation(), kOrientationLandscapeRight);
    EXPECT_EQ(m_Window->Frame().size, (Size{667, 375}));
    EXPECT_EQ(locked->GetView()->Frame().size, (Size{667, 375}));
    // The interface was upside down, so reaching landscape right is a single turn of -90, reported
    // to the incoming controller.
    EXPECT_EQ(locked->angles, (std::vector<int>{-90}));
    // Replacing the root controller also takes the old one's view out of the window.
    EXPECT_EQ(controller->GetView()->Superview(), nullptr);
}

// The sign depends on direction: 1 to 4 is -90 and 4 to 1 is 90. Equal orientations, and a start
// of 0, give no turn.
TEST(OrientationTest, RotationBetweenOrientationsIsAQuarterTurnTable)
{
    EXPECT_EQ(RotationDegreesBetween(1, 3), 90);
    EXPECT_EQ(RotationDegreesBetween(1, 4), -90);
    EXPECT_EQ(RotationDegreesBetween(1, 2), 180);
    EXPECT_EQ(RotationDegreesBetween(3, 2), 90);
    EXPECT_EQ(RotationDegreesBetween(4, 1), 90);
    EXPECT_EQ(RotationDegreesBetween(2, 2), 0);
    EXPECT_EQ(RotationDegreesBetween(0, 3), 0);
}

TEST_F(AppKitFixture, OpeningUrlsOnlyRecordsAllowedSchemes)
{
    Application& app = Application::Shared();
    // Accepting depends on the scheme, compared without regard to case, and on the rest of the
    // text: a space or newline refuses even an https address. Text with no colon, or with nothing
    // before it, has no scheme and is refused.
    struct Case
    {
        const char* url;
        bool accepted;
    } cases[] = {
        {"https://example.com/a?b=c", true},
        {"HTTP://example.com", true},
        {"mailto:a@b.c", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://x.com/a b", false},
        {"https://x.com/\n; rm -rf /", false},
        {"noscheme", false},
        {":https", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app.OpenURL(c.url), c.accepted) << c.url;
    // Accepted addresses are kept exactly as given, in order, so "HTTP" stays in capitals; refused
    // ones leave no trace.
    EXPECT_EQ(app.OpenedURLs(),
              (std::vector<std::string>{"https://example.com/a?b=c", "HTTP://example.com", "mailto:a@b.c"}));
    // The new list replaces the old one, so https is no longer accepted.
    app.SetURLSchemeAllowList({"torvo"});
    EXPECT_FALSE(app.CanOpenURL("https://example.com"));
    EXPECT_TRUE(app.CanOpenURL("torvo://x"));
}

TEST_F(AppKitFixture, ScreenListChangesPostConnectAndDisconnect)
{
    // Activated before observing, so that activation's own notifications stay out of the log.
    m_Backend->Activate();
    ObserveAll();
    Screen main{Size{375, 667}, 2, 2, 0};
    Screen external{Size{1920, 1080}, 1, 1, 0};
    auto mainObject = Screen::Main();
    Screen::SetScreens({main, external});
    EXPECT_EQ(Screen::Screens().size(), 2u);
    // The index follows the screen's place in the list.
    EXPECT_EQ(Screen::Screens()[1]->index, 1);
    Screen::SetScreens({main});
    EXPECT_EQ(Screen::Main(), mainObject); // kept while it stays in the list
    // One connect and one disconnect, both for the external screen; the main screen, present in
    // both lists, causes neither.
    EXPECT_EQ(m_Posted,
              (std::vector<std::string>{kScreenDidConnectNotification, kScreenDidDisconnectNotification}));
}

TEST_F(AppKitFixture, DeviceProfileLanguagesAppearInUserDefaults)
{
    DeviceProfile p;
    p.machine = "iPad4,7";
    p.languages = {"pt-BR", "en"};
    p.processorCount = 3;
    Device::Current().SetProfile(p);
    EXPECT_EQ(Device::Current().Profile().machine, "iPad4,7");
    EXPECT_EQ(Device::Current().ProcessorCount(), 3);
    // The test leaves this field unset, yet the device must still report a value for it.
    EXPECT_FALSE(Device::Current().Profile().identifierForVendor.empty());
    EXPECT_EQ(UserDefaults::Standard().ObjectForKey(kAppleLanguagesKey), Value::StringArray({"pt-BR", "en"}));

    int changes = 0;
    NotificationCenter::Default().AddObserver(kDeviceOrientationDidChangeNotification, nullptr,
                                              [&](const Notification&) { ++changes; });
    Device::Current().SetOrientation(kOrientationLandscapeLeft); // not generating: silent
    Device::Current().BeginGeneratingOrientationNotifications();
    Device::Current().SetOrientation(kOrientationPortrait);
    Device::Current().EndGeneratingOrientationNotifications();
    EXPECT_FALSE(Device::Current().IsGeneratingOrientationNotifications());
    // Only the change made between Begin and End is counted.
    EXPECT_EQ(changes, 1);
}

namespace
{
// ApplicationMain creates the delegate through the registered factory, so the test has no instance
// to ask; a static counter carries the result out.
class StoppingDelegate : public ApplicationDelegate
{
public:
    static int terminated;
    void WillTerminate(Application&) override { ++terminated; }
};
int StoppingDelegate::terminated = 0;
} // namespace

TEST_F(AppKitFixture, ApplicationMainRunsTheNamedDelegateForTheGivenFrames)
{
    // ApplicationMain is given its own back end below, so the fixture's is removed first and
    // m_Backend is not used again in this test.
    RemoveBackend();
    char arg0[] = "player";
    char* argv[] = {arg0, nullptr};
    // A class name nobody registered ends the run with exit code 1.
    EXPECT_EQ(ApplicationMain(1, argv, "NoSuchController", std::make_unique<HeadlessBackend>()), 1);

    RegisterDelegateClass("TestController", [] { return std::make_shared<StoppingDelegate>(); });
    HeadlessOptions options;
    options.maxFrames = 30;
    int ticks = 0;
    auto link = DisplayLink::Create([&](DisplayLink&) { ++ticks; });
    // The link is added before the application starts and must survive its start: it fires on each
    // of the 30 refreshes.
    link->AddToMainRunLoop();
    EXPECT_EQ(ApplicationMain(1, argv, "TestController", std::make_unique<HeadlessBackend>(options)), 0);
    EXPECT_EQ(ticks, 30);
    EXPECT_EQ(StoppingDelegate::terminated, 1);
    EXPECT_EQ(AbsoluteTime(), 500000000u); // 30 refreshes of the virtual clock
}

namespace
{
// Builds its window during launch, so that a scripted tap has a view to land on, and holds the
// window and view itself to keep them alive through the run.
class ScriptedDelegate : public RecordingDelegate
{
public:
    // Set by the factory so that the test can read the logs after ApplicationMain has returned.
    static std::shared_ptr<ScriptedDelegate> last;
    std::shared_ptr<Window> window;
    std::shared_ptr<TouchView> view;
    bool DidFinishLaunching(Application& app, const Value& options) override
    {
        RecordingDelegate::DidFinishLaunching(app, options);
        window = std::make_shared<Window>(Rect{Point{}, Screen::Main()->boundsSize});
        auto controller = std::make_shared<ViewController>();
        view = std::make_shared<TouchView>();
        controller->SetView(view);
        window->SetRootViewController(controller);
        window->MakeKeyAndVisible();
        return true;
    }
};
std::shared_ptr<ScriptedDelegate> ScriptedDelegate::last;
} // namespace

TEST_F(AppKitFixture, ScriptedRunDeliversEventsAtTheirRefreshes)
{
    RemoveBackend();
    RegisterDelegateClass("ScriptedController",
                          [] { return ScriptedDelegate::last = std::make_shared<ScriptedDelegate>(); });
    HeadlessOptions options;
    // Entries are separated by semicolons or newlines, and blanks around them are ignored. Nothing
    // sets a frame limit, so the terminate entry is what ends the run.
    options.script = "2:resign; 3:activate\n4:tap 10 20;\n 5:url torvo://open ;7:terminate";
    char arg0[] = "player";
    char* argv[] = {arg0, nullptr};
    EXPECT_EQ(ApplicationMain(1, argv, "ScriptedController", std::make_unique<HeadlessBackend>(options)), 0);
    ASSERT_NE(ScriptedDelegate::last, nullptr);
    EXPECT_EQ(ScriptedDelegate::last->calls, (std::vector<std::string>{"launch", "active", "resign", "active",
                                                                       "url torvo://open", "terminate"}));
    // A scripted tap is a press and a release with no move between them.
    EXPECT_EQ(ScriptedDelegate::last->view->log, (std::vector<std::string>{"began 10,20", "ended 10,20"}));
    // Multiplying before dividing matters: this gives 116666666 nanoseconds, whereas seven times
    // an already truncated refresh would give 116666662.
    EXPECT_EQ(AbsoluteTime(), 7ull * 1000000000ull / 60ull);
    // The static would otherwise keep the delegate, its window and its view alive past the
    // fixture's teardown.
    ScriptedDelegate::last.reset();
}

// Every entry needs a refresh number of at least 1, a known verb and exactly the arguments that
// verb takes.
TEST(HeadlessScriptTest, MalformedEntriesAreRefusedWhole)
{
    const char* bad[] = {"resign",     "0:resign", "x:resign", "3:jump",
                         "3:rotate 9", "3:tap 1",  "3:url",    "3:resign now"};
    for (const char* script : bad)
    {
        HeadlessBackend backend;
        std::string error;
        // Each bad entry follows a good one, so a valid start does not get the script accepted. A
        // fresh back end per script keeps the cases apart.
        EXPECT_FALSE(backend.AddScript(std::string("1:memory;") + script, &error)) << script;
        EXPECT_FALSE(error.empty());
    }
    HeadlessBackend backend;
    // Empty entries left by stray separators are skipped, and the error argument may be omitted.
    EXPECT_TRUE(backend.AddScript(" ; 1:rotate 3 ;\n\n2:background"));
}

namespace
{
// A view kept in static storage with its tap recognizer, as an application's window keeps its own; it
// removes its recognizers when the program ends.
struct StaticTappableView
{
    ak::View view;
    // The destructor's body runs before its members are destroyed, so the view is still alive when
    // its recognizers are removed.
    ~StaticTappableView() { ak::TapGestureRecognizer::RemoveAllFrom(view); }
};
} // namespace

TEST(TapGestureRecognizerTest, RecognizerOfAStaticViewIsRemovedSafelyAtExit)
{
    // In this style the child process starts the test program anew, so the registry has not
    // already been used by earlier tests and the order of first use below holds.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit destroys static objects but not the locals of the block, which is why the holder
    // is static. Exit code 0 needs both a tap that fired once and a clean pass through the static
    // destructors; 3 marks a tap that went wrong, and a crash gives neither.
    EXPECT_EXIT(
        {
            // Made before the recognizers' registry is first used, so it is destroyed after the
            // registry would be.
            static StaticTappableView holder;
            int taps = 0;
            auto recognizer =
                ak::TapGestureRecognizer::Create([&taps](ak::TapGestureRecognizer&) { ++taps; });
            ak::TapGestureRecognizer::Attach(recognizer, holder.view);
            std::exit(ak::TapGestureRecognizer::Tap(holder.view, 1) == 1 && taps == 1 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// A view keeps its recognizers while it lives and lets them go with it: a recognizer attached to a view
// that is destroyed is detached (and freed when nobody else holds it), never left pointing at the dead
// view, so a new view made at the same address does not inherit it.
TEST(TapGestureRecognizerTest, AViewDetachesAndReleasesItsRecognizersWhenItIsDestroyed)
{
    int taps = 0;
    auto kept = ak::TapGestureRecognizer::Create([&taps](ak::TapGestureRecognizer&) { ++taps; });
    std::weak_ptr<ak::TapGestureRecognizer> attachedOnly;
    {
        auto view = std::make_shared<ak::View>();
        auto recognizer = ak::TapGestureRecognizer::Create([&taps](ak::TapGestureRecognizer&) { ++taps; });
        // Needing two taps sets it apart from "kept": a double tap fires this one alone, so Tap,
        // which returns how many recognizers fired, gives 1.
        recognizer->numberOfTapsRequired = 2;
        attachedOnly = recognizer;
        ak::TapGestureRecognizer::Attach(recognizer, *view);
        ak::TapGestureRecognizer::Attach(kept, *view);
        // Leaves the view as the only owner; with this reference still held, the expiry check
        // after the block would fail.
        recognizer.reset();
        ASSERT_FALSE(attachedOnly.expired()) << "the view keeps its recognizer";
        EXPECT_EQ(ak::TapGestureRecognizer::Tap(*view, 2), 1);
        EXPECT_EQ(kept->AttachedView(), view.get());
    }
    EXPECT_TRUE(attachedOnly.expired()) << "a recognizer only its view held goes with the view";
    // The test still holds "kept", so it outlives the view, and its link back to the view must be
    // cleared.
    EXPECT_EQ(kept->AttachedView(), nullptr);
    // Attached elsewhere, a recognizer moves: it belongs to one view at a time.
    auto first = std::make_shared<ak::View>();
    auto second = std::make_shared<ak::View>();
    ak::TapGestureRecognizer::Attach(kept, *first);
    ak::TapGestureRecognizer::Attach(kept, *second);
    EXPECT_TRUE(ak::TapGestureRecognizer::RecognizersOf(*first).empty());
    EXPECT_EQ(ak::TapGestureRecognizer::Tap(*second, 1), 1);
    ak::TapGestureRecognizer::Detach(*kept);
    EXPECT_EQ(kept->AttachedView(), nullptr);
    EXPECT_EQ(ak::TapGestureRecognizer::Tap(*second, 1), 0);
    // One from the double tap and one from the single tap on the second view; the tap after Detach
    // adds nothing.
    EXPECT_EQ(taps, 2);
}
