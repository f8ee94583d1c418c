// The headless back end's scripts: a malformed entry is refused with the entry named and nothing is
// scheduled; touches by id, pads, the accelerometer, typing and the window size run as the refreshes come.
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/GameController.h"
#include "platform/appkit/Motion.h"
#include "platform/appkit/StopSignals.h"
#include "platform/appkit/SystemLanguage.h"
#include "platform/appkit/TextInput.h"
#include "platform/appkit/UIKit.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace ak;

namespace
{
// Plays text scripts on HeadlessBackend and checks what reaches the other side: error strings,
// input handlers, views, the first responder and the motion manager. AddScript parses a script and
// schedules its entries; RunFrames(n) then plays n further refreshes, so an entry that starts with
// 3 takes effect in the third refresh of its back end. Tests that need a window or a delegate
// install the back end and launch it first, while the others use a local one. Input handlers,
// device language, application and run loop outlive a single test, so what a test sets there has
// to be put back before the next one runs.
TEST(HeadlessScript, MalformedEntriesAreRefusedByName)
{
    struct Case
    {
        const char* script;
        const char* error;
    };
    // The message quotes only the failing entry, not the whole script: for "1:resign;x:tap 1 2" it
    // starts with 'x:tap 1 2'. The texts are compared in full, so rewording a message in the
    // parser means changing it here too.
    const Case cases[] = {
        {"4:touch 1 100", "'4:touch 1 100': touch takes an id, x and y"},
        {"1:resign;x:tap 1 2", "'x:tap 1 2': the refresh must be a number from 1"},
        {"2:pad 0 press q", "'2:pad 0 press q': pad press takes a button name"},
        {"2:pad 0 axis lefty 2",
         "'2:pad 0 axis lefty 2': pad axis takes an axis name and a value from -1 to 1"},
        {"2:pad -1 detach",
         "'2:pad -1 detach': pad takes attach, or a pad number and press, release, axis or detach"},
        {"3:accel 0.1 0.2", "'3:accel 0.1 0.2': accel takes x, y and z"},
        {"3:type", "'3:type': type takes the text to type"},
        {"3:keyboard hide", "'3:keyboard hide': keyboard takes done, cancel, return or dismiss"},
        {"3:size 0 10", "'3:size 0 10': size takes a width and a height in points"},
        {"3:touches 0 1 1", "'3:touches 0 1 1': touches takes a count from 1 to 1000, x and y"},
        {"3:lift", "'3:lift': lift takes the touch id"},
        {"3:jump", "'3:jump': unknown command"},
        {"3:screen add 10 10", "'3:screen add 10 10': screen add takes a width, a height and a scale"},
        {"3:screen remove 0", "'3:screen remove 0': screen remove takes a screen number from 1"},
        {"3:lift 1 2", "'3:lift 1 2': unexpected '2'"},
        {"3:mouse back down 1 2",
         "'3:mouse back down 1 2': mouse takes left, right or middle, down or up, x and y"},
        {"3:mouse left press 1 2",
         "'3:mouse left press 1 2': mouse takes left, right or middle, down or up, x and y"},
        {"3:mouse left down 1",
         "'3:mouse left down 1': mouse takes left, right or middle, down or up, x and y"},
        {"3:mousemove 4", "'3:mousemove 4': mousemove takes x and y"},
        {"3:wheel", "'3:wheel': wheel takes the steps, positive up"},
        {"3:key 0 down", "'3:key 0 down': key takes a key code from 1 and down or up, or a key name"},
        {"3:key 13 hold", "'3:key 13 hold': key takes a key code from 1 and down or up, or a key name"},
        {"3:key", "'3:key': key takes a key code from 1 and down or up, or a key name"},
        {"3:key 13x down", "'3:key 13x down': key takes a key code from 1 and down or up, or a key name"},
        {"3:key escape down",
         "'3:key escape down': key takes a key name alone, or a key code and down or up"},
        {"3:language", "'3:language': language takes a locale name"},
    };
    for (const Case& c : cases)
    {
        HeadlessOptions options;
        options.screens.clear();
        HeadlessBackend backend(options);
        std::string error;
        // A valid entry goes in front of each bad one. For "3:lift" the script is
        // "1:resign;3:lift", and the count of 0 below shows that the good entry was not kept
        // either.
        EXPECT_FALSE(backend.AddScript(std::string("1:resign;") + c.script, &error)) << c.script;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(backend.ScheduledCount(), 0u) << c.script;
    }
    HeadlessBackend backend;
    // Newlines and semicolons both separate entries, a space after the separator is accepted, and
    // the text of type may contain spaces, so this makes six entries. The error argument may be
    // left out.
    EXPECT_TRUE(
        backend.AddScript("1:touch 7 1 2\n2:move 7 3 4;3:lift 7;4:type a b; 5:keyboard done;6:pad attach"));
    EXPECT_EQ(backend.ScheduledCount(), 6u);
}

// The desktop's mouse, wheel and keys reach the installed handlers at their refreshes, in order; without
// handlers they are dropped.
TEST(HeadlessScript, MouseWheelAndKeysReachTheHardwareInputHandlers)
{
    std::vector<std::string> seen;
    HardwareInput input;
    input.mouseButton = [&](int32_t b, bool down, Point p)
    {
        seen.push_back("button " + std::to_string(b) + (down ? " down " : " up ") + std::to_string((int)p.x) +
                       "," + std::to_string((int)p.y));
    };
    input.mouseMoved = [&](Point p)
    { seen.push_back("move " + std::to_string((int)p.x) + "," + std::to_string((int)p.y)); };
    // std::to_string would write the double as -2.000000; cutting it to int gives the plain "wheel
    // -2".
    input.wheel = [&](double dy) { seen.push_back("wheel " + std::to_string((int)dy)); };
    input.key = [&](int32_t key, bool down)
    { seen.push_back("key " + std::to_string(key) + (down ? " down" : " up")); };
    SetHardwareInput(input);
    HeadlessBackend backend;
    ASSERT_TRUE(backend.AddScript("1:mousemove 200 150;2:mouse left down 200 150;3:mouse left up 200 150;"
                                  "3:mouse right down 5 6;4:wheel -2;4:key 13 down;5:key 13 up"));
    // RunFrames carries on from where the last call stopped: this call plays refreshes 1 and 2,
    // the next one 3 to 5. Entries that share a refresh keep their script order, as the left
    // release and the right press do in refresh 3.
    backend.RunFrames(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"move 200,150", "button 0 down 200,150"}));
    backend.RunFrames(3);
    EXPECT_EQ(seen, (std::vector<std::string>{"move 200,150", "button 0 down 200,150", "button 0 up 200,150",
                                              "button 1 down 5,6", "wheel -2", "key 13 down", "key 13 up"}));
    // The handlers hold references to the local vector, so they must be gone before the test
    // returns. Clearing them here also sets up the case without handlers.
    SetHardwareInput(HardwareInput{});
    HeadlessBackend quiet;
    ASSERT_TRUE(quiet.AddScript("1:mouse middle down 1 1;1:wheel 1"));
    quiet.RunFrames(1);
    EXPECT_EQ(seen.size(), 7u) << "no handlers: dropped";
}

// "key <name>" presses the key the shell's name lookup gives for the lower-case name and releases it on the
// next refresh; a name the lookup does not know sends nothing.
TEST(HeadlessScript, NamedKeysArePressedAndReleasedOnTheNextRefresh)
{
    std::vector<std::string> seen;
    HardwareInput input;
    input.key = [&](int32_t key, bool down)
    { seen.push_back("key " + std::to_string(key) + (down ? " down" : " up")); };
    // The lookup answers 0 for a name it does not know. It compares lower-case names only, so
    // "Right" in the script gives 275 only because the back end lowers the name first.
    input.keyCodeOfName = [](const std::string& n) { return n == "escape" ? 27 : n == "right" ? 275 : 0; };
    SetHardwareInput(input);
    HeadlessBackend backend;
    // An unknown key name is not a script error: AddScript accepts "key nosuchkey", and the entry
    // has no effect when it is played.
    ASSERT_TRUE(backend.AddScript("1:key escape;3:key Right;3:key nosuchkey;5:key 13 down"));
    backend.RunFrames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"key 27 down"}));
    backend.RunFrames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"key 27 down", "key 27 up"}));
    backend.RunFrames(3);
    EXPECT_EQ(seen, (std::vector<std::string>{"key 27 down", "key 27 up", "key 275 down", "key 275 up",
                                              "key 13 down"}));
    SetHardwareInput(HardwareInput{});
}

// "language <name>" sets the device's language at its refresh: the system language reads it from then on.
TEST(HeadlessScript, TheDeviceLanguageChangesAtItsRefresh)
{
    HeadlessBackend backend;
    ASSERT_TRUE(backend.AddScript("2:background;3:language fr_FR;4:foreground"));
    // A fixed starting language keeps the machine's own locale out of the result.
    SetSystemLanguageForTesting("en");
    backend.RunFrames(2);
    EXPECT_EQ(SystemLanguageName(), "en");
    // Refresh 3 lies between the background entry at 2 and the foreground entry at 4, so the new
    // language can be read while the application is still in the background.
    backend.RunFrames(1);
    EXPECT_EQ(SystemLanguageName(), "fr_FR");
    SetSystemLanguageForTesting(std::nullopt);
}

// Writes each touch phase down as text, with the position in the view's own coordinates for began
// and moved, so a test can compare a whole gesture with a list of strings.
class RecordingView : public View
{
public:
    using View::View;
    std::vector<std::string> phases;
    void TouchesBegan(const TouchSet& t, const Event&) override { phases.push_back("began " + Where(t)); }
    void TouchesMoved(const TouchSet& t, const Event&) override { phases.push_back("moved " + Where(t)); }
    void TouchesEnded(const TouchSet&, const Event&) override { phases.push_back("ended"); }
    // Reads only the first touch of the set, which must not be empty. That is enough for scripts
    // with one finger; further touches would go unrecorded.
    std::string Where(const TouchSet& t)
    {
        const Point p = t[0]->LocationInView(this);
        return std::to_string((int)p.x) + "," + std::to_string((int)p.y);
    }
};

// Gives each test a launched headless back end and a key window filled by a RecordingView. The
// shared application, run loop and notification centre are reset on both sides, so observers and
// windows from another test cannot interfere.
class HeadlessScriptRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Application::Shared().ResetForTests();
        RunLoop::Main().ResetForTests();
        NotificationCenter::Default().RemoveAllObservers();
        backend = new HeadlessBackend();
        // Ownership passes to the installed slot here. The raw pointer stays usable for scripting
        // until RemoveBackend in TearDown.
        InstallBackend(std::unique_ptr<Backend>(backend));
        backend->Launch(std::make_shared<ApplicationDelegate>());
        window = std::make_shared<Window>(Rect{Point{}, Size{375, 667}});
        // The view starts at the window's origin and has its size, so script coordinates arrive
        // unchanged: "touch 5 10 20" is recorded as "began 10,20".
        view = std::make_shared<RecordingView>(Rect{Point{}, Size{375, 667}});
        window->AddSubview(view);
        window->MakeKeyAndVisible();
    }
    void TearDown() override
    {
        Application::Shared().ResetForTests();
        RunLoop::Main().ResetForTests();
        NotificationCenter::Default().RemoveAllObservers();
        RemoveBackend();
    }
    HeadlessBackend* backend = nullptr;
    std::shared_ptr<Window> window;
    std::shared_ptr<RecordingView> view;
};

// The id 5 ties touch, move and lift together as one finger. After the lift no live touch may
// remain, and the size entry changes both the screen and the window from 375 by 667 to 320 by 480.
TEST_F(HeadlessScriptRun, TouchesByIdAndTheWindowSizeRunAtTheirRefreshes)
{
    ASSERT_TRUE(backend->AddScript("2:touch 5 10 20;3:move 5 30 40;4:lift 5;5:size 320 480"));
    backend->RunFrames(3);
    EXPECT_EQ(view->phases, (std::vector<std::string>{"began 10,20", "moved 30,40"}));
    backend->RunFrames(2);
    EXPECT_EQ(view->phases.back(), "ended");
    EXPECT_EQ(backend->LiveTouchCount(), 0u);
    EXPECT_EQ(Screen::Main()->boundsSize, (Size{320, 480}));
    EXPECT_EQ(window->Frame().size, (Size{320, 480}));
}

TEST_F(HeadlessScriptRun, TypingReachesTheFirstResponderAndAccelerationTheMotionManager)
{
    auto field = std::make_shared<TextField>(Rect{Point{}, Size{100, 30}});
    window->AddSubview(field);
    // Typed text goes to the first responder, so the field must take that role before the script
    // runs. Doing so also brings up the keyboard that the dismiss entry hides in refresh 3.
    ASSERT_TRUE(field->BecomeFirstResponder());
    EXPECT_TRUE(IsSystemKeyboardVisible());
    MotionManager motion;
    Acceleration seen;
    std::mutex mutex;
    motion.setAccelerometerUpdateInterval(1.0);
    motion.startAccelerometerUpdates(
        [&](const AccelerometerData& d)
        {
            // Samples are delivered on the motion manager's queue thread, so the handler and the
            // checks below share seen under the mutex.
            std::lock_guard<std::mutex> lock(mutex);
            seen = d.acceleration;
        });
    ASSERT_TRUE(backend->AddScript("1:type Hi there;2:accel 0.5 -1 0.25;3:keyboard dismiss"));
    backend->RunFrames(3);
    EXPECT_EQ(field->text, "Hi there");
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(seen.x, 0.5);
        EXPECT_EQ(seen.y, -1.0);
    }
    EXPECT_FALSE(IsSystemKeyboardVisible());
    // The manager is declared before seen and mutex and is therefore destroyed after them. Without
    // this stop, a late sample could write to locals that no longer exist.
    motion.stopAccelerometerUpdates();
    SetDeviceAcceleration(Acceleration{}, false);
}

// Follows a virtual pad from attach to detach through the controller class that the framework
// lookup returns. Counts are compared with the number found at the start, so controllers that are
// already connected do not matter.
TEST(VirtualPads, ButtonsAndAxesReachTheExtendedGamepad)
{
    InstallGameControllerFramework();
    std::shared_ptr<Framework> framework = LoadFramework(kGameControllerFrameworkPath);
    ASSERT_NE(framework, nullptr);
    auto* gc = dynamic_cast<GameControllerClass*>(framework->Class("GCController"));
    ASSERT_NE(gc, nullptr);
    const size_t before = gc->controllers().size();
    const int pad = AttachVirtualPad();
    ASSERT_GE(pad, 0);
    ASSERT_EQ(gc->controllers().size(), before + 1);
    int pauses = 0;
    gc->controllers().back()->controllerPausedHandler = [&](GameController&) { ++pauses; };
    SetVirtualPadButton(pad, "x", true);
    // The pad's vertical axis has the opposite sign to the gamepad's: -1 on lefty reads as +1 on
    // yAxis, which is up.
    SetVirtualPadAxis(pad, "lefty", -1.0f);
    SetVirtualPadAxis(pad, "righttrigger", 1.0f);
    SetVirtualPadButton(pad, "start", true);
    const ExtendedGamepad* g = gc->controllers().back()->extendedGamepad();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->buttonX.isPressed);
    EXPECT_FALSE(g->buttonA.isPressed);
    EXPECT_EQ(g->leftThumbstick.yAxis, 1.0f); // up
    EXPECT_EQ(g->rightTrigger.value, 1.0f);
    // Start is still held during this further query, and the pause handler must not run again for
    // the same press.
    gc->controllers();
    EXPECT_EQ(pauses, 1); // once per press
    DetachVirtualPad(pad);
    EXPECT_EQ(gc->controllers().size(), before);
}
} // namespace

// SIGTERM and SIGINT end the run at the end of the refresh they arrived in, through the usual stop (the
// delegate's termination), with the shell's exit code of the signal; a run without one plays to its end.
TEST(StopSignals, ARealSignalEndsTheRunAtTheEndOfItsRefreshWithItsExitCode)
{
    // The exit code is 128 plus the signal number, as shells report it: 15 for SIGTERM gives 143,
    // 2 for SIGINT gives 130.
    struct Case
    {
        int signal;
        int exitCode;
    };
    for (const Case c : {Case{SIGTERM, 143}, Case{SIGINT, 130}})
    {
        SCOPED_TRACE(c.signal);
        Application::Shared().ResetForTests();
        RunLoop::Main().ResetForTests();
        struct Delegate : ApplicationDelegate
        {
            int terminations = 0;
            void WillTerminate(Application&) override { ++terminations; }
        };
        auto delegate = std::make_shared<Delegate>();
        HeadlessOptions options;
        // A limit for the failing case: if the signal were missed, the run would stop after 100
        // refreshes and fail the checks instead of hanging.
        options.maxFrames = 100;
        auto* backend = new HeadlessBackend(std::move(options));
        InstallBackend(std::unique_ptr<Backend>(backend));
        backend->Launch(delegate);
        InstallStopSignalHandlers();
        // The signal is raised from inside refresh 10, and that refresh is still completed, so the
        // count below is 10 and not 9.
        backend->At(10, [&](HeadlessBackend&) { std::raise(c.signal); });
        EXPECT_EQ(backend->Run(Application::Shared()), c.exitCode);
        EXPECT_EQ(backend->Refreshes(), 10u);
        EXPECT_EQ(delegate->terminations, 1);
        // The run has used up the pending signal. If it stayed set, the next case would start with
        // a stop already waiting.
        EXPECT_EQ(PendingStopSignal(), 0);
        RemoveBackend();
    }
    // Gives both signals their default action again, so Ctrl-C ends the test program as usual in
    // later tests.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    Application::Shared().ResetForTests();
    RunLoop::Main().ResetForTests();
}
