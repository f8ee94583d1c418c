// The window back end's own script events under SDL's offscreen video driver: mouse events and keys are
// pushed onto SDL's queue at their refreshes and reach the key window's views and the key handler as a
// person's input does; Escape ends the run with exit code 0; a malformed window event opens no window.
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/Sdl.h"
#include "platform/appkit/UIKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace ak;

namespace
{
SdlOptions Offscreen(const std::string& script)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SdlOptions options;
    options.script = script;
    return options;
}

TEST(SdlScript, MalformedWindowEventsOpenNoWindow)
{
    for (const char* script : {"5:mouse press 1 2", "5:mouse down 1", "5:mouse up 1 2 3", "0:key Escape",
                               "5:key NoSuchKeyName", "x:mouse down 1 2", "4:tap 1", "5:resize 0 10",
                               "5:resize 10", "0:resize 10 10", "5:resize 10 10 10", "5:window shut"})
        EXPECT_EQ(CreateSdlBackend(Offscreen(script)), nullptr) << script;
    EXPECT_NE(
        CreateSdlBackend(Offscreen("2:mouse down 1 2;3:mouse move 4 5\n4:mouse up 4 5;5:key R;6:tap 1 2")),
        nullptr);
}

class WindowRecordingView : public View
{
public:
    using View::View;
    std::vector<std::string> phases;
    void TouchesBegan(const TouchSet& t, const Event&) override { phases.push_back("began " + Where(t)); }
    void TouchesMoved(const TouchSet& t, const Event&) override { phases.push_back("moved " + Where(t)); }
    void TouchesEnded(const TouchSet& t, const Event&) override { phases.push_back("ended " + Where(t)); }
    std::string Where(const TouchSet& t)
    {
        const Point p = t[0]->LocationInView(this);
        return std::to_string((int)p.x) + "," + std::to_string((int)p.y);
    }
};

TEST(SdlScript, MouseClicksAreTouchesKeysReachTheHandlerAndEscapeQuits)
{
    Application::Shared().ResetForTests();
    RunLoop::Main().ResetForTests();
    std::vector<std::pair<int32_t, bool>> keys;
    // The click after Escape must never arrive; the frame limit ends a run that Escape did not.
    SdlOptions options = Offscreen("3:mouse down 10 20;5:mouse move 30 40;7:mouse up 30 40;9:key R;"
                                   "12:key Escape;30:mouse down 50 60;31:mouse up 50 60");
    options.maxFrames = 600;
    options.keyChanged = [&keys](int32_t key, bool pressed) { keys.emplace_back(key, pressed); };
    std::unique_ptr<Backend> backend = CreateSdlBackend(options);
    ASSERT_NE(backend, nullptr);
    Backend* sdl = backend.get();
    InstallBackend(std::move(backend));
    auto window = std::make_shared<Window>(Rect{Point{}, Size{375, 667}});
    auto view = std::make_shared<WindowRecordingView>(Rect{Point{}, Size{375, 667}});
    window->AddSubview(view);
    window->MakeKeyAndVisible();
    EXPECT_EQ(sdl->Run(Application::Shared()), 0);
    // The button's release moves the touch to where the button came up, then ends it.
    EXPECT_EQ(view->phases,
              (std::vector<std::string>{"began 10,20", "moved 30,40", "moved 30,40", "ended 30,40"}));
    EXPECT_EQ(keys, (std::vector<std::pair<int32_t, bool>>{{'r', true}, {'r', false}}));
    RemoveBackend();
    Application::Shared().ResetForTests();
    RunLoop::Main().ResetForTests();
    unsetenv("SDL_VIDEODRIVER");
}
// Content that takes the back key gets Escape as key 27, pressed and released, and the window goes on (the
// click after it arrives, the frame limit ends the run); the question is asked at each press.
TEST(SdlScript, EscapeIsTheBackKeyOfContentThatTakesIt)
{
    Application::Shared().ResetForTests();
    RunLoop::Main().ResetForTests();
    std::vector<std::pair<int32_t, bool>> keys;
    int asked = 0;
    SdlOptions options = Offscreen("5:key Escape;12:key Escape;20:mouse down 50 60;21:mouse up 50 60");
    options.maxFrames = 40;
    options.keyChanged = [&keys](int32_t key, bool pressed) { keys.emplace_back(key, pressed); };
    options.backKeyTaken = [&asked] { return ++asked > 0; };
    std::unique_ptr<Backend> backend = CreateSdlBackend(options);
    ASSERT_NE(backend, nullptr);
    InstallBackend(std::move(backend));
    auto window = std::make_shared<Window>(Rect{Point{}, Size{375, 667}});
    auto view = std::make_shared<WindowRecordingView>(Rect{Point{}, Size{375, 667}});
    window->AddSubview(view);
    window->MakeKeyAndVisible();
    EXPECT_EQ(CurrentBackend()->Run(Application::Shared()), 0);
    EXPECT_EQ(keys,
              (std::vector<std::pair<int32_t, bool>>{{27, true}, {27, false}, {27, true}, {27, false}}));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(view->phases, (std::vector<std::string>{"began 50,60", "moved 50,60", "ended 50,60"}));
    RemoveBackend();
    Application::Shared().ResetForTests();
    RunLoop::Main().ResetForTests();
    unsetenv("SDL_VIDEODRIVER");
}
// The hardware forms of the headless script reach the hardware input handlers in the window too.
// A view that notes each touch with the refresh and the clock it arrived at.
class PilotRecordingView : public WindowRecordingView
{
public:
    using WindowRecordingView::WindowRecordingView;
    Backend* backend = nullptr;
    void TouchesBegan(const TouchSet& t, const Event& e) override { Note(t, e, "began "); }
    void TouchesMoved(const TouchSet& t, const Event& e) override { Note(t, e, "moved "); }
    void TouchesEnded(const TouchSet& t, const Event& e) override { Note(t, e, "ended "); }
    void Note(const TouchSet& t, const Event&, const char* phase)
    {
        const uint64_t refresh = backend->PilotRefreshes();
        phases.push_back(phase + Where(t) + " @" + std::to_string(refresh) +
                         (backend->Now() == refresh * 1000000000ull / 60ull ? "" : " off the clock"));
    }
};

// Driven by the pilots, the window runs on the virtual clock and their touches come as the mouse's events,
// each delivered at the refresh it names as the headless back end would deliver the touch: steps added
// before the run, steps added while it runs for the next refresh, a tap. A second finger down and a lift of
// no finger are refused; the script's resize sets the window's size.
TEST(SdlScript, PilotTouchesArriveAsTheMouseAtTheirRefreshesOnTheVirtualClock)
{
    Application::Shared().ResetForTests();
    RunLoop::Main().ResetForTests();
    // The window system's lifecycle: focus lost, minimised, restored, focus back; each state is noted a
    // refresh later.
    SdlOptions options = Offscreen("4:resize 300 500;2:window focus-lost;3:window minimize;"
                                   "5:window restore;6:window focus-gained");
    options.pilotsDrive = true;
    options.maxFrames = 12;
    std::unique_ptr<Backend> backend = CreateSdlBackend(options);
    ASSERT_NE(backend, nullptr);
    Backend* sdl = backend.get();
    EXPECT_TRUE(sdl->TakesPilotScripts());
    std::string error;
    ASSERT_TRUE(sdl->AddPilotScript("1:touch 1 10 20;3:move 1 30 40", &error)) << error;
    EXPECT_FALSE(sdl->AddPilotScript("4:touch 2 1 1", &error));
    EXPECT_NE(error.find("one button"), std::string::npos) << error;
    EXPECT_FALSE(sdl->AddPilotScript("4:lift 3", &error));
    ASSERT_TRUE(ScheduleOnSdlBackend(sdl, 5,
                                     [sdl]
                                     {
                                         std::string e;
                                         EXPECT_TRUE(sdl->AddPilotScript("6:lift 1;8:tap 50 60", &e)) << e;
                                     }));
    std::vector<ApplicationState> states;
    for (uint64_t refresh : {3, 4, 6, 7})
        ScheduleOnSdlBackend(sdl, refresh, [&states] { states.push_back(Application::Shared().State()); });
    InstallBackend(std::move(backend));
    auto window = std::make_shared<Window>(Rect{Point{}, Size{375, 667}});
    auto view = std::make_shared<PilotRecordingView>(Rect{Point{}, Size{375, 667}});
    view->backend = sdl;
    window->AddSubview(view);
    window->MakeKeyAndVisible();
    EXPECT_EQ(sdl->Run(Application::Shared()), 0);
    EXPECT_EQ(view->phases, (std::vector<std::string>{"began 10,20 @1", "moved 30,40 @3", "moved 30,40 @6",
                                                      "ended 30,40 @6", "began 50,60 @8", "moved 50,60 @9",
                                                      "ended 50,60 @9"}));
    EXPECT_EQ(sdl->PilotRefreshes(), 12u);
    EXPECT_EQ(states, (std::vector<ApplicationState>{ApplicationState::Inactive, ApplicationState::Background,
                                                     ApplicationState::Inactive, ApplicationState::Active}));
    EXPECT_EQ(window->Frame().size.width, 300);
    EXPECT_EQ(window->Frame().size.height, 500);
    RemoveBackend();
    Application::Shared().ResetForTests();
    RunLoop::Main().ResetForTests();
    unsetenv("SDL_VIDEODRIVER");
}

TEST(SdlScript, HardwareMouseAndKeyFormsReachTheHardwareInputHandlers)
{
    Application::Shared().ResetForTests();
    RunLoop::Main().ResetForTests();
    std::vector<std::string> seen;
    HardwareInput input;
    input.mouseButton = [&](int32_t b, bool down, Point p)
    { seen.push_back(std::to_string(b) + (down ? " down " : " up ") + std::to_string((int)p.x)); };
    input.mouseMoved = [&](Point p) { seen.push_back("move " + std::to_string((int)p.x)); };
    input.wheel = [&](double dy) { seen.push_back("wheel " + std::to_string((int)dy)); };
    input.key = [&](int32_t key, bool down)
    { seen.push_back("key " + std::to_string(key) + (down ? " down" : " up")); };
    SetHardwareInput(input);
    SdlOptions options = Offscreen(
        "2:mouse middle down 5 6;3:mousemove 7 8;4:wheel 1;5:key 13 down;6:key 13 up;7:mouse middle up 5 6");
    options.maxFrames = 10;
    std::unique_ptr<Backend> backend = CreateSdlBackend(options);
    ASSERT_NE(backend, nullptr);
    Backend* sdl = backend.get();
    InstallBackend(std::move(backend));
    auto window = std::make_shared<Window>(Rect{Point{}, Size{375, 667}});
    window->MakeKeyAndVisible();
    EXPECT_EQ(sdl->Run(Application::Shared()), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"2 down 5", "move 7", "wheel 1", "key 13 down", "key 13 up",
                                              "2 up 5"}));
    SetHardwareInput(HardwareInput{});
    RemoveBackend();
    Application::Shared().ResetForTests();
    RunLoop::Main().ResetForTests();
    unsetenv("SDL_VIDEODRIVER");
}
} // namespace
