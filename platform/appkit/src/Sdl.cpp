#include "platform/appkit/Sdl.h"

#include "platform/appkit/Foundation.h"
#include "platform/appkit/StopSignals.h"
#include "platform/appkit/TextInput.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ak
{
namespace
{
HeadlessOptions TouchRouterOptions()
{
    HeadlessOptions o;
    o.maxFrames = 0;
    o.screens.clear();
    return o;
}

enum class EntryKind
{
    Other,     // not the window's: the touch router's, or empty
    Window,    // events to push onto SDL's queue
    Malformed, // a window event with a bad value; error says which
};

// "<refresh>:mouse down|up|move <x> <y>", "<refresh>:key <name>" (the key pressed, then released) and
// "<refresh>:window focus-lost|focus-gained|minimize|restore" (what the window system sends then).
EntryKind ParseWindowEntry(const std::string& entry, uint64_t* refresh, std::vector<SDL_Event>* events,
                           std::string* error)
{
    const size_t colon = entry.find(':');
    if (colon == std::string::npos)
        return EntryKind::Other;
    const std::string command = entry.substr(colon + 1);
    const bool mouse = command.rfind("mouse ", 0) == 0;
    const bool key = command.rfind("key ", 0) == 0;
    const bool windowEvent = command.rfind("window ", 0) == 0;
    if (!mouse && !key && !windowEvent)
        return EntryKind::Other;
    // The hardware forms, "mouse <button> down|up <x> <y>" and "key <code> down|up", go to the handlers
    // of GetHardwareInput as the headless script sends them.
    {
        std::istringstream words(command);
        std::string word, first, second;
        words >> word >> first >> second;
        const bool button = first == "left" || first == "right" || first == "middle";
        const bool code = !first.empty() && first.find_first_not_of("0123456789") == std::string::npos &&
                          (second == "down" || second == "up");
        if ((mouse && button) || (key && code))
            return EntryKind::Other;
    }
    auto malformed = [&](const char* why)
    {
        if (error != nullptr)
            *error = "'" + entry + "': " + why;
        return EntryKind::Malformed;
    };
    char* end = nullptr;
    const unsigned long long at = std::strtoull(entry.c_str(), &end, 10);
    if (end != entry.c_str() + colon || at == 0)
        return malformed("the refresh is a whole number from 1");
    *refresh = at;
    SDL_Event e;
    SDL_zero(e);
    if (windowEvent)
    {
        static const std::map<std::string, SDL_WindowEventID> kEvents = {
            {"focus-lost", SDL_WINDOWEVENT_FOCUS_LOST},
            {"focus-gained", SDL_WINDOWEVENT_FOCUS_GAINED},
            {"minimize", SDL_WINDOWEVENT_MINIMIZED},
            {"restore", SDL_WINDOWEVENT_RESTORED},
        };
        const auto it = kEvents.find(command.substr(7));
        if (it == kEvents.end())
            return malformed("expected window focus-lost|focus-gained|minimize|restore");
        e.type = SDL_WINDOWEVENT;
        e.window.event = (Uint8)it->second;
        events->push_back(e);
        return EntryKind::Window;
    }
    if (key)
    {
        const std::string name = command.substr(4);
        const SDL_Keycode code = SDL_GetKeyFromName(name.c_str());
        if (code == SDLK_UNKNOWN)
            return malformed("no such key");
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = code;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(code);
        events->push_back(e);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        events->push_back(e);
        return EntryKind::Window;
    }
    char what[8] = "";
    double x = 0, y = 0;
    int used = 0;
    if (std::sscanf(command.c_str() + 6, "%7s %lf %lf%n", what, &x, &y, &used) != 3 ||
        command.find_first_not_of(' ', 6 + (size_t)used) != std::string::npos)
        return malformed("expected mouse down|up|move <x> <y>");
    const std::string phase = what;
    if (phase == "move")
    {
        e.type = SDL_MOUSEMOTION;
        e.motion.state = SDL_BUTTON_LMASK; // moves of the scripted mouse hold the button
        e.motion.x = (Sint32)x;
        e.motion.y = (Sint32)y;
    }
    else if (phase == "down" || phase == "up")
    {
        e.type = phase == "down" ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = phase == "down" ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = (Sint32)x;
        e.button.y = (Sint32)y;
    }
    else
        return malformed("expected mouse down|up|move <x> <y>");
    events->push_back(e);
    return EntryKind::Window;
}

// A script's entries, separated by ";" or new lines (empty ones included).
std::vector<std::string> ScriptEntries(const std::string& script)
{
    std::vector<std::string> entries;
    size_t start = 0;
    while (start <= script.size())
    {
        size_t end = script.find_first_of(";\n", start);
        if (end == std::string::npos)
            end = script.size();
        entries.push_back(script.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

class SdlBackend : public Backend
{
public:
    SdlBackend(SDL_Window* window, const SdlOptions& options)
        : m_Window(window), m_Options(options), m_Start(std::chrono::steady_clock::now()),
          m_TouchRouter(TouchRouterOptions())
    {
    }
    ~SdlBackend() override
    {
        SDL_DestroyWindow(m_Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    const char* Name() const override { return "sdl"; }

    uint64_t Now() override
    {
        if (OnVirtualClock())
            return m_VirtualNow.load(std::memory_order_relaxed);
        return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now() - m_Start)
            .count();
    }

    NativeDisplay GetNativeDisplay() const override
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        NativeDisplay d;
        if (SDL_GetWindowWMInfo(m_Window, &info) && info.subsystem == SDL_SYSWM_X11)
        {
            d.kind = NativeDisplay::Kind::X11;
            d.handle = info.info.x11.display;
        }
        return d;
    }

    uintptr_t NativeWindowFor(const Layer& layer) const override
    {
        if (!ShownOnTheWindow(layer))
            return 0;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(m_Window, &info) && info.subsystem == SDL_SYSWM_X11)
            return (uintptr_t)info.info.x11.window;
        return 0;
    }

    bool PresentsOffscreen(const Layer& layer) const override
    {
        // The offscreen video driver has no native window: the key window's view presents into a surface
        // of its own size.
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver != nullptr && std::string(driver) == "offscreen" && ShownOnTheWindow(layer);
    }

    // Only a view of the key window is shown on the SDL window; before any window is key (the surface is
    // built while launching), a view of any window.
    static bool ShownOnTheWindow(const Layer& layer)
    {
        Window* key = Application::Shared().KeyWindow();
        View* owner = layer.Owner();
        Window* window = owner != nullptr ? owner->GetWindow() : nullptr;
        return window != nullptr && (key == nullptr || window == key);
    }

    // The window system's own events of the script go onto SDL's queue at their refreshes; every other
    // entry is the touch router's.
    bool AddScript(const std::string& script, std::string* error)
    {
        std::string rest;
        std::vector<std::pair<uint64_t, SDL_Event>> pushed;
        struct Resize
        {
            uint64_t refresh;
            int w, h;
        };
        std::vector<Resize> resizes;
        for (const std::string& entry : ScriptEntries(script))
        {
            uint64_t refresh = 0;
            std::vector<SDL_Event> events;
            if (int w = 0, h = 0; ParseResize(entry, &refresh, &w, &h, error))
            {
                if (refresh == 0)
                    return false;
                resizes.push_back({refresh, w, h});
                continue;
            }
            switch (ParseWindowEntry(entry, &refresh, &events, error))
            {
            case EntryKind::Malformed:
                return false;
            case EntryKind::Window:
                for (size_t i = 0; i < events.size(); ++i)
                    pushed.emplace_back(refresh + i, events[i]); // a key's release one refresh later
                break;
            case EntryKind::Other:
                if (!entry.empty())
                    rest += entry + ";";
                break;
            }
        }
        if (!rest.empty() && !m_TouchRouter.AddScript(rest, error))
            return false;
        for (const auto& [refresh, event] : pushed)
            PushAt(refresh, event);
        for (const Resize& r : resizes)
            m_TouchRouter.At(r.refresh,
                             [this, r](HeadlessBackend&)
                             {
                                 SDL_SetWindowSize(m_Window, r.w, r.h);
                                 UpdateScreen();
                                 int w = 0, h = 0;
                                 SDL_GetWindowSize(m_Window, &w, &h);
                                 std::printf("Window: resized to %d x %d points at refresh %llu\n", w, h,
                                             (unsigned long long)r.refresh);
                                 std::fflush(stdout);
                             });
        return true;
    }

    bool TakesPilotScripts() const override { return m_Options.pilotsDrive; }
    // The pilots' run and a scripted person's run both keep the virtual clock, refreshes back to back.
    bool OnVirtualClock() const { return m_Options.pilotsDrive || m_Options.virtualClock; }
    uint64_t PilotRefreshes() const override { return m_Refreshes; }

    // The pilots' touches become the mouse's: a step due before refresh R is pushed onto SDL's queue while
    // refresh R - 1 runs (now, when that refresh has begun), so the window delivers it where the headless
    // back end would deliver the touch. The mouse has one button: a second finger down is refused.
    bool AddPilotScript(const std::string& script, std::string* error) override
    {
        if (!m_Options.pilotsDrive)
            return Backend::AddPilotScript(script, error);
        std::string rest;
        std::vector<std::pair<uint64_t, SDL_Event>> events;
        auto fail = [&](const std::string& entry, const char* why)
        {
            if (error != nullptr)
                *error = "'" + entry + "': " + why;
            return false;
        };
        std::map<int, Point> fingers = m_PilotFingers;
        for (const std::string& entry : ScriptEntries(script))
        {
            const size_t colon = entry.find(':');
            char* numberEnd = nullptr;
            const unsigned long long refresh = std::strtoull(entry.c_str(), &numberEnd, 10);
            if (colon == std::string::npos || numberEnd != entry.c_str() + colon || refresh == 0)
            {
                if (entry.find_first_not_of(" \t\r") != std::string::npos)
                    rest += entry + ";";
                continue;
            }
            std::istringstream words(entry.substr(colon + 1));
            std::string word;
            words >> word;
            SDL_Event e;
            SDL_zero(e);
            auto button = [&](bool down, Point p)
            {
                e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                e.button.button = SDL_BUTTON_LEFT;
                e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
                e.button.clicks = 1;
                e.button.x = (Sint32)std::lround(p.x);
                e.button.y = (Sint32)std::lround(p.y);
                return e;
            };
            if (word == "touch" || word == "move" || word == "tap")
            {
                int id = -1;
                Point p;
                if ((word != "tap" && !(words >> id)) || !(words >> p.x >> p.y))
                    return fail(entry, "expected a finger and a point");
                if (word == "move")
                {
                    if (fingers.count(id) == 0)
                        return fail(entry, "no such finger is down");
                    fingers[id] = p;
                    e.type = SDL_MOUSEMOTION;
                    e.motion.state = SDL_BUTTON_LMASK;
                    e.motion.x = (Sint32)std::lround(p.x);
                    e.motion.y = (Sint32)std::lround(p.y);
                    events.emplace_back(refresh, e);
                    continue;
                }
                if (!fingers.empty())
                    return fail(entry, "the mouse has one button, already down");
                events.emplace_back(refresh, button(true, p));
                if (word == "tap")
                    events.emplace_back(refresh + 1, button(false, p)); // ended one refresh later
                else
                    fingers[id] = p;
            }
            else if (word == "lift" || word == "cancel")
            {
                int id = -1;
                if (!(words >> id) || fingers.count(id) == 0)
                    return fail(entry, "no such finger is down");
                events.emplace_back(refresh, button(false, fingers[id]));
                fingers.erase(id);
            }
            else
                rest += entry + ";";
        }
        if (!rest.empty() && !m_TouchRouter.AddScript(rest, error))
            return false;
        m_PilotFingers = std::move(fingers);
        for (const auto& [refresh, event] : events)
        {
            if (refresh <= m_Refreshes + 1)
                Push(event);
            else
                PushAt(refresh - 1, event);
        }
        return true;
    }

    // An event onto SDL's queue now, or when the given refresh comes.
    static void Push(SDL_Event event)
    {
        event.common.timestamp = SDL_GetTicks();
        SDL_PushEvent(&event);
    }
    void PushAt(uint64_t refresh, const SDL_Event& event)
    {
        m_TouchRouter.At(refresh, [event](HeadlessBackend&) { Push(event); });
    }
    void At(uint64_t refresh, std::function<void()> fn)
    {
        m_TouchRouter.At(refresh, [fn = std::move(fn)](HeadlessBackend&) { fn(); });
    }

    void WindowShown(Window& window) override
    {
        (void)window;
        SDL_ShowWindow(m_Window);
        UpdateScreen();
    }

    void PollInput() override
    {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            Handle(e);
    }

    int Run(Application& app) override
    {
        MarkCurrentThreadAsMain();
        UpdateScreen();
        if (!app.IsLaunched())
        {
            app.Launch(m_Options.launchOptions);
            app.BecomeActive();
        }
        if (OnVirtualClock())
            return RunPaced(app);
        const uint64_t frame = 1000000000ull / 60ull;
        uint64_t next = Now() + frame;
        while (!app.StopRequested())
        {
            PollInput();
            if (app.StopRequested())
                break;
            RunLoop::Main().RunOnce();
            if (app.StopRequested())
                break;
            FollowInterfaceOrientation();
            const uint64_t now = Now();
            if (now >= next)
            {
                if (m_Options.maxFrames >= 0 && (int64_t)m_Refreshes >= m_Options.maxFrames)
                {
                    app.Terminate();
                    break;
                }
                ++m_Refreshes;
                m_TouchRouter.RunScheduledAt(m_Refreshes);
                if (app.StopRequested())
                    break;
                DisplayLink::RefreshAll(CurrentMediaTime());
                if (EndRunOnStopSignal(app))
                    break;
                next += frame;
                if (now > next + 4 * frame) // fell far behind: do not try to catch up
                    next = now + frame;
            }
            else
                std::this_thread::sleep_for(
                    std::chrono::nanoseconds(std::min<uint64_t>(next - now, 2000000)));
        }
        return app.ExitCode();
    }

private:
    // The pilots' run: each turn is one refresh on the virtual clock, in the headless back end's order
    // (the clock, the window's pending events, the scripted steps, one run-loop turn, the display links).
    int RunPaced(Application& app)
    {
        while (!app.StopRequested())
        {
            if (m_Options.maxFrames >= 0 && (int64_t)m_Refreshes >= m_Options.maxFrames)
            {
                app.Terminate();
                break;
            }
            ++m_Refreshes;
            m_VirtualNow.store(HeadlessBackend::RefreshTime(m_Refreshes), std::memory_order_relaxed);
            PollInput();
            if (app.StopRequested())
                break;
            m_TouchRouter.RunScheduledAt(m_Refreshes);
            if (app.StopRequested())
                break;
            RunLoop::Main().RunOnce();
            if (app.StopRequested())
                break;
            FollowInterfaceOrientation();
            DisplayLink::RefreshAll(CurrentMediaTime());
            if (EndRunOnStopSignal(app))
                break;
        }
        return app.ExitCode();
    }

    // "<refresh>:resize <w> <h>": true when the entry is one (refresh 0 then means malformed, error says
    // why).
    static bool ParseResize(const std::string& entry, uint64_t* refresh, int* w, int* h, std::string* error)
    {
        const size_t colon = entry.find(':');
        if (colon == std::string::npos || entry.compare(colon + 1, 7, "resize ") != 0)
            return false;
        *refresh = 0;
        char* end = nullptr;
        const unsigned long long at = std::strtoull(entry.c_str(), &end, 10);
        int used = 0;
        if (end != entry.c_str() + colon || at == 0 ||
            std::sscanf(entry.c_str() + colon + 8, "%d %d%n", w, h, &used) != 2 ||
            entry.find_first_not_of(' ', colon + 8 + (size_t)used) != std::string::npos || *w < 1 || *h < 1 ||
            *w > 16384 || *h > 16384)
        {
            if (error != nullptr)
                *error = "'" + entry + "': expected resize <w> <h>, whole points from 1 to 16384";
            return true;
        }
        *refresh = at;
        return true;
    }

    // An interface that turned (its root controller allows only the other aspect, a game asking for
    // landscape) turns the window: on a desktop the window is the device, and a sideways picture in an
    // upright window could not be played.
    void FollowInterfaceOrientation()
    {
        const int o = Application::Shared().StatusBarOrientation();
        if (o < kOrientationPortrait || o > kOrientationLandscapeLeft ||
            Application::Shared().KeyWindow() == nullptr)
            return;
        int w = 0, h = 0;
        SDL_GetWindowSize(m_Window, &w, &h);
        if (w <= 0 || h <= 0 || w == h || (w > h) == IsLandscape(o))
            return;
        SDL_SetWindowSize(m_Window, h, w);
        UpdateScreen();
    }

    // The main screen follows the window: size in points, scale from the drawable. The other SDL displays
    // are the external screens. A resize that turns the aspect is a device rotation.
    void UpdateScreen()
    {
        int w = 0, h = 0, pw = 0, ph = 0;
        SDL_GetWindowSize(m_Window, &w, &h);
        SDL_GetWindowSizeInPixels(m_Window, &pw, &ph);
        const double scale = w > 0 ? (double)pw / (double)w : 1.0;
        std::vector<Screen> screens;
        screens.push_back(Screen{Size{(double)w, (double)h}, scale, scale, 0});
        const int displays = SDL_GetNumVideoDisplays();
        const int windowDisplay = SDL_GetWindowDisplayIndex(m_Window);
        for (int d = 0; d < displays; ++d)
        {
            SDL_Rect bounds;
            if (d == windowDisplay || SDL_GetDisplayBounds(d, &bounds) != 0)
                continue;
            screens.push_back(
                Screen{Size{(double)bounds.w, (double)bounds.h}, 1.0, 1.0, (int)screens.size()});
        }
        const bool landscape = w > h;
        const bool turned = m_ScreenKnown && landscape != m_Landscape;
        m_ScreenKnown = true;
        m_Landscape = landscape;
        Window* key = Application::Shared().KeyWindow();
        if (turned && key != nullptr)
        {
            Device::Current().SetOrientation(landscape ? kOrientationLandscapeRight : kOrientationPortrait);
            AttemptRotationToDeviceOrientation();
        }
        Screen::SetScreens(screens);
        if (key != nullptr)
        {
            key->SetFrame(Rect{Point{}, Size{(double)w, (double)h}});
            key->LayoutIfNeeded();
        }
    }

    void Touch(int key, TouchPhase phase, Point p)
    {
        auto it = m_TouchIds.find(key);
        if (phase == TouchPhase::Began)
        {
            if (it != m_TouchIds.end())
                return;
            m_TouchIds[key] = m_TouchRouter.TouchBegan(p);
            return;
        }
        if (it == m_TouchIds.end())
            return;
        const int id = it->second;
        if (phase == TouchPhase::Moved)
            m_TouchRouter.TouchMoved(id, p);
        else
        {
            m_TouchRouter.TouchEvent({HeadlessBackend::TouchChange{id, TouchPhase::Moved, p}});
            if (phase == TouchPhase::Ended)
                m_TouchRouter.TouchEnded(id);
            else
                m_TouchRouter.TouchCancelled(id);
            m_TouchIds.erase(key);
        }
    }

    void Handle(const SDL_Event& e)
    {
        Application& app = Application::Shared();
        switch (e.type)
        {
        case SDL_QUIT:
            app.Terminate();
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event)
            {
            case SDL_WINDOWEVENT_FOCUS_LOST:
                app.ResignActive();
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                app.BecomeActive();
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                app.EnterBackground();
                break;
            case SDL_WINDOWEVENT_RESTORED:
                app.EnterForeground();
                if ((SDL_GetWindowFlags(m_Window) & SDL_WINDOW_INPUT_FOCUS) != 0)
                    app.BecomeActive();
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                UpdateScreen();
                break;
            default:
                break;
            }
            break;
        // The left button is a touch (which moves the engine's mouse); the other buttons, the pointer's
        // moves with the left button up and the wheel reach the hardware input handlers.
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID)
                break;
            if (e.button.button == SDL_BUTTON_LEFT)
                Touch(-1, e.type == SDL_MOUSEBUTTONDOWN ? TouchPhase::Began : TouchPhase::Ended,
                      Point{(double)e.button.x, (double)e.button.y});
            else if (const auto& handler = GetHardwareInput().mouseButton;
                     handler && (e.button.button == SDL_BUTTON_RIGHT || e.button.button == SDL_BUTTON_MIDDLE))
                handler(e.button.button == SDL_BUTTON_RIGHT ? 1 : 2, e.type == SDL_MOUSEBUTTONDOWN,
                        Point{(double)e.button.x, (double)e.button.y});
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID)
                break;
            if ((e.motion.state & SDL_BUTTON_LMASK) != 0)
                Touch(-1, TouchPhase::Moved, Point{(double)e.motion.x, (double)e.motion.y});
            else if (const auto& handler = GetHardwareInput().mouseMoved)
                handler(Point{(double)e.motion.x, (double)e.motion.y});
            break;
        case SDL_MOUSEWHEEL:
            if (const auto& handler = GetHardwareInput().wheel; handler && e.wheel.which != SDL_TOUCH_MOUSEID)
                handler(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -(double)e.wheel.y : (double)e.wheel.y);
            break;
        case SDL_DISPLAYEVENT:
            // Displays connected or disconnected become screens coming and going.
            UpdateScreen();
            break;
        case SDL_TEXTINPUT:
            TypeText(e.text.text);
            break;
        case SDL_KEYDOWN:
            // The on-screen keyboard's buttons: Enter is Done, Escape is Cancel. Without it Escape is the
            // content's back key when it takes one, else it quits.
            if (IsSystemKeyboardVisible() && e.key.keysym.sym == SDLK_RETURN)
                PressKeyboardToolbarButton(true);
            else if (IsSystemKeyboardVisible() && e.key.keysym.sym == SDLK_ESCAPE)
                PressKeyboardToolbarButton(false);
            else if (e.key.keysym.sym == SDLK_ESCAPE && !(m_Options.backKeyTaken && m_Options.backKeyTaken()))
            {
                std::printf("Window: Escape at refresh %llu quits\n", (unsigned long long)m_Refreshes);
                std::fflush(stdout);
                app.Terminate();
            }
            else if (e.key.repeat == 0)
            {
                if (e.key.keysym.sym == SDLK_ESCAPE)
                {
                    m_EscapeDown = true;
                    std::printf("Window: Escape at refresh %llu is the content's back key\n",
                                (unsigned long long)m_Refreshes);
                    std::fflush(stdout);
                }
                KeyChanged(e.key.keysym.sym, true);
            }
            break;
        case SDL_KEYUP:
            // A release of Escape reaches the content only after its press did.
            if (e.key.keysym.sym != SDLK_ESCAPE || std::exchange(m_EscapeDown, false))
                KeyChanged(e.key.keysym.sym, false);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
        {
            int w = 0, h = 0;
            SDL_GetWindowSize(m_Window, &w, &h);
            const Point p{e.tfinger.x * w, e.tfinger.y * h};
            const int key = (int)(e.tfinger.fingerId & 0x3fffffff);
            Touch(key,
                  e.type == SDL_FINGERDOWN ? TouchPhase::Began
                  : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                           : TouchPhase::Moved,
                  p);
            break;
        }
        default:
            break;
        }
    }

    void KeyChanged(SDL_Keycode key, bool pressed)
    {
        // SDL's codes of the printable keys, Return, Escape, Backspace, Tab and Space are ASCII, as the
        // engine's key codes are.
        if (m_Options.keyChanged && key > 0 && key < 128)
            m_Options.keyChanged(static_cast<int32_t>(key), pressed);
    }

    SDL_Window* m_Window;
    SdlOptions m_Options;
    std::chrono::steady_clock::time_point m_Start;
    // Routes touches to the key window's views like the headless driver does; its own clock is unused.
    HeadlessBackend m_TouchRouter;
    std::map<int, int> m_TouchIds; // SDL finger (or -1 for the mouse) -> touch id
    std::map<int, Point> m_PilotFingers; // the pilots' finger that holds the mouse down, where it is
    uint64_t m_Refreshes = 0;
    std::atomic<uint64_t> m_VirtualNow{0};
    bool m_ScreenKnown = false;
    bool m_Landscape = false;
    bool m_EscapeDown = false; // Escape's press went to the content as its back key
};
} // namespace

std::unique_ptr<Backend> CreateSdlBackend(const SdlOptions& options)
{
    // EGL contexts are made on the X11 display behind the window (XWayland where needed).
    if (std::getenv("SDL_VIDEODRIVER") == nullptr)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        std::fprintf(stderr, "Could not start the window system: %s\n", SDL_GetError());
        return nullptr;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (options.highDpi)
        flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    SDL_Window* window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         options.widthPoints, options.heightPoints, flags);
    if (window == nullptr)
    {
        std::fprintf(stderr, "Could not open a window: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    auto backend = std::make_unique<SdlBackend>(window, options);
    std::string error;
    if (!options.script.empty() && !backend->AddScript(options.script, &error))
    {
        std::fprintf(stderr, "Bad script: %s\n", error.c_str());
        return nullptr;
    }
    return backend;
}

bool ScheduleOnSdlBackend(Backend* backend, uint64_t refresh, std::function<void()> fn)
{
    auto* sdl = dynamic_cast<SdlBackend*>(backend);
    if (sdl == nullptr)
        return false;
    sdl->At(refresh, std::move(fn));
    return true;
}
} // namespace ak
