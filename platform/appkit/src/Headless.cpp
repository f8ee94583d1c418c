/*
 * Runs the application without a window, on a simulated clock that moves one refresh at a time:
 * scripted events first, then the run loop, then the display links. AddScript turns text into
 * functions tagged with a refresh number, and RunScheduled plays them back through methods that
 * code can also call directly. Touches go through TouchEvent, which updates the tracked touches
 * and has Deliver hand them to the views. Mouse, wheel, key and composition events go to
 * process-wide HardwareInput handlers, looked up when the event fires.
 */
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/GameController.h"
#include "platform/appkit/Motion.h"
#include "platform/appkit/StopSignals.h"
#include "platform/appkit/SystemLanguage.h"
#include "platform/appkit/TextInput.h"
#include "platform/appkit/src/Internal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace ak
{
std::vector<Screen> DefaultHeadlessScreens()
{
    Screen s;
    // In points: at scale 2 this is 750 by 1334 pixels.
    s.boundsSize = Size{375, 667};
    s.scale = s.nativeScale = 2.0;
    return {s};
}

HeadlessBackend::HeadlessBackend(HeadlessOptions options) : m_Options(std::move(options))
{
    if (!m_Options.script.empty())
    {
        std::string error;
        // A script with an error is reported and dropped whole; the back end is still built and
        // runs without it.
        if (!AddScript(m_Options.script, &error))
            std::fprintf(stderr, "headless script: %s\n", error.c_str());
    }
}

HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::Activate()
{
    // With no screens in the options, the current ones stay as they are.
    if (!m_Options.screens.empty())
        Screen::SetScreens(m_Options.screens);
}

void HeadlessBackend::Launch(std::shared_ptr<ApplicationDelegate> delegate)
{
    // The thread is marked and the screens are set before the application launches, so launch code
    // already sees both.
    MarkCurrentThreadAsMain();
    Activate();
    Application& app = Application::Shared();
    app.SetDelegate(std::move(delegate));
    app.Launch(m_Options.launchOptions);
    app.BecomeActive();
}

int HeadlessBackend::Run(Application& app)
{
    // Skipped when Launch has already been called, so the application is not launched twice.
    if (!app.IsLaunched())
    {
        Activate();
        app.Launch(m_Options.launchOptions);
        app.BecomeActive();
    }
    // A negative count runs until a stop is requested. Zero or more runs at most that many
    // refreshes and then terminates the application, unless it has stopped by itself.
    if (m_Options.maxFrames < 0)
    {
        while (!app.StopRequested())
            RunFrames(1);
    }
    else
    {
        RunFrames(m_Options.maxFrames);
        if (!app.StopRequested())
            app.Terminate();
    }
    return app.ExitCode();
}

void HeadlessBackend::RunFrames(int64_t n)
{
    Application& app = Application::Shared();
    for (int64_t i = 0; i < n && !app.StopRequested(); ++i)
    {
        // Adds the gap between two refresh instants instead of setting the clock, so time added by
        // AdvanceTime is kept. Summed over a run from 0 to n the gaps come to RefreshTime(n) -
        // RefreshTime(0), so rounding in single gaps does not build up.
        m_Now.fetch_add(RefreshTime(m_Refreshes + 1) - RefreshTime(m_Refreshes), std::memory_order_relaxed);
        // Counted before the scripted events run, so the first refresh is number 1, the lowest
        // that AddScript accepts.
        ++m_Refreshes;
        RunScheduled();
        // Tested after each stage, so a stop requested by a scripted event keeps the run loop and
        // the display links from running in this refresh.
        if (app.StopRequested())
            break;
        RunLoop::Main().RunOnce();
        if (app.StopRequested())
            break;
        DisplayLink::RefreshAll(CurrentMediaTime());
        if (EndRunOnStopSignal(app))
            break;
    }
}

void HeadlessBackend::RunScheduled()
{
    // Scripted events of this refresh, in the order they were added (they may add more).
    for (size_t k = 0; k < m_Scheduled.size();)
    {
        // Less or equal, so an entry whose refresh has already passed still runs instead of
        // waiting for ever.
        if (m_Scheduled[k].first <= m_Refreshes)
        {
            // Moved out and erased before the call, because the function may call At, which can
            // reallocate the vector. The index stays put, since the next entry has slid into this
            // slot.
            auto fn = std::move(m_Scheduled[k].second);
            m_Scheduled.erase(m_Scheduled.begin() + (long)k);
            fn(*this);
        }
        else
            ++k;
    }
}

void HeadlessBackend::RunScheduledAt(uint64_t refresh)
{
    // Sets the refresh count but not the clock. Entries up to this refresh run now, including
    // those that were skipped over.
    m_Refreshes = refresh;
    RunScheduled();
}

void HeadlessBackend::Turn()
{
    // Gives the run loop a turn without advancing time, playing scripted events or refreshing
    // display links.
    RunLoop::Main().RunOnce();
}

void HeadlessBackend::AdvanceTime(double seconds)
{
    // Zero and negative amounts are ignored, so the clock does not run backwards. 0.5 adds
    // 500,000,000 nanoseconds.
    if (seconds > 0)
        m_Now.fetch_add((uint64_t)(seconds * 1e9), std::memory_order_relaxed);
}

void HeadlessBackend::ResignActive()
{
    Application::Shared().ResignActive();
}
void HeadlessBackend::BecomeActive()
{
    Application::Shared().BecomeActive();
}
void HeadlessBackend::EnterBackground()
{
    Application::Shared().EnterBackground();
}
void HeadlessBackend::EnterForeground()
{
    // Coming back takes two steps, in this order: the application enters the foreground, then
    // becomes active.
    Application::Shared().EnterForeground();
    Application::Shared().BecomeActive();
}
void HeadlessBackend::MemoryWarning()
{
    Application::Shared().ReceiveMemoryWarning();
}
void HeadlessBackend::Terminate()
{
    Application::Shared().Terminate();
}
bool HeadlessBackend::OpenURL(const std::string& url, const Value& sourceApplication, const Value& annotation)
{
    return Application::Shared().HandleOpenURL(url, sourceApplication, annotation);
}

int HeadlessBackend::TouchBegan(Point p, int tapCount)
{
    // An id of -1 asks TouchEvent for a new touch, and the id it assigned comes back in the list.
    std::vector<int> ids = TouchEvent({TouchChange{-1, TouchPhase::Began, p}});
    if (!ids.empty() && tapCount != 1)
        for (auto& [id, touch] : m_Touches)
            if (id == ids[0])
                touch->tapCount = tapCount;
    return ids.empty() ? 0 : ids[0];
}

void HeadlessBackend::TouchMoved(int id, Point p)
{
    TouchEvent({TouchChange{id, TouchPhase::Moved, p}});
}

void HeadlessBackend::TouchEnded(int id)
{
    // The empty point is not used: TouchEvent takes a position only from touches that begin or
    // move, so the touch ends where it last was.
    TouchEvent({TouchChange{id, TouchPhase::Ended, Point{}}});
}

void HeadlessBackend::TouchCancelled(int id)
{
    TouchEvent({TouchChange{id, TouchPhase::Cancelled, Point{}}});
}

std::vector<int> HeadlessBackend::TouchEvent(const std::vector<TouchChange>& changes)
{
    // The changes of one call share this timestamp and are delivered as one event, which is how
    // several fingers move together.
    const double now = CurrentMediaTime();
    Window* window = Application::Shared().KeyWindow();
    std::vector<int> ids;
    std::vector<std::pair<std::shared_ptr<Touch>, TouchPhase>> changed;
    for (const TouchChange& c : changes)
    {
        // Either sign is enough: a negative id or the Began phase makes a new touch, and an id
        // given along with Began is ignored.
        if (c.id < 0 || c.phase == TouchPhase::Began)
        {
            auto touch = std::make_shared<Touch>();
            touch->phase = TouchPhase::Began;
            touch->timestamp = now;
            touch->window = window;
            touch->windowLocation = touch->previousWindowLocation = c.p;
            // Hit-tested once. The touch stays with this view even when it later moves outside it.
            // Without a key window the view is null, and the touch is tracked but delivered to
            // nobody.
            touch->view = window ? window->HitTest(c.p) : nullptr;
            const int id = m_NextTouchId++;
            TrackTouch(touch);
            m_Touches.emplace_back(id, touch);
            ids.push_back(id);
            changed.emplace_back(touch, TouchPhase::Began);
            continue;
        }
        auto it =
            std::find_if(m_Touches.begin(), m_Touches.end(), [&](const auto& t) { return t.first == c.id; });
        // An id that is not being tracked is ignored and adds nothing to the returned list.
        if (it == m_Touches.end())
            continue;
        Touch& t = *it->second;
        t.timestamp = now;
        // Saved before the location changes, so a view can work out the movement: from x = 10 to x
        // = 14 is 4. A touch that ends gets both locations equal.
        t.previousWindowLocation = t.windowLocation;
        if (c.phase == TouchPhase::Moved)
            t.windowLocation = c.p;
        t.phase = c.phase;
        ids.push_back(c.id);
        changed.emplace_back(it->second, c.phase);
    }
    for (auto& entry : m_Touches)
    {
        auto& touch = entry.second;
        const bool isChanged = std::any_of(changed.begin(), changed.end(),
                                           [&](const auto& c) { return c.first.get() == touch.get(); });
        // Touches that are down but not part of this event are marked stationary, and their
        // previous location is levelled so that an earlier movement is not counted again.
        if (!isChanged)
        {
            touch->phase = TouchPhase::Stationary;
            touch->previousWindowLocation = touch->windowLocation;
        }
    }
    // Delivery comes before the cleanup below, so the event still lists touches that have just
    // ended or been cancelled.
    Deliver(changed);
    m_Touches.erase(std::remove_if(m_Touches.begin(), m_Touches.end(),
                                   [](const auto& t) {
                                       return t.second->phase == TouchPhase::Ended ||
                                              t.second->phase == TouchPhase::Cancelled;
                                   }),
                    m_Touches.end());
    return ids;
}

void HeadlessBackend::Deliver(const std::vector<std::pair<std::shared_ptr<Touch>, TouchPhase>>& changed)
{
    Event event;
    event.timestamp = CurrentMediaTime();
    // The event carries the tracked touches whatever their phase or view, while the sets passed to
    // the views hold only the changed ones.
    for (auto& [id, touch] : m_Touches)
        event.allTouches.push_back(touch);
    // Phases go out in this fixed order, whatever the order of the changes: when one finger lifts
    // as another lands, the views hear the landing first.
    for (TouchPhase phase : {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended, TouchPhase::Cancelled})
    {
        // Touches of one phase, grouped by the view they began on, in order of first appearance.
        std::vector<View*> views;
        for (auto& [touch, p] : changed)
            if (p == phase && touch->view != nullptr &&
                std::find(views.begin(), views.end(), touch->view) == views.end())
                views.push_back(touch->view);
        for (View* view : views)
        {
            // One call per view and phase: two fingers landing on the same view arrive together in
            // one set, and on two views as two calls.
            TouchSet set;
            for (auto& [touch, p] : changed)
                if (p == phase && touch->view == view)
                    set.push_back(touch);
            switch (phase)
            {
            case TouchPhase::Began:
                view->TouchesBegan(set, event);
                break;
            case TouchPhase::Moved:
                view->TouchesMoved(set, event);
                break;
            case TouchPhase::Ended:
                view->TouchesEnded(set, event);
                break;
            default:
                view->TouchesCancelled(set, event);
                break;
            }
        }
    }
}

void HeadlessBackend::ScriptTouch(int scriptId, TouchPhase phase, Point p)
{
    auto it = m_ScriptTouches.find(scriptId);
    if (phase == TouchPhase::Began)
    {
        // A script id that is already down is left alone, so a second "touch" with it neither
        // moves the finger nor starts another.
        if (it == m_ScriptTouches.end())
            m_ScriptTouches[scriptId] = TouchBegan(p);
        return;
    }
    // A move or lift for an id that is not down does nothing.
    if (it == m_ScriptTouches.end())
        return;
    TouchEvent({TouchChange{it->second, phase, p}});
    // Forgetting the script id lets a later "touch" in the script use the same number again.
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)
        m_ScriptTouches.erase(it);
}

void HeadlessBackend::SetWindowSize(Size points)
{
    // Works on copies and puts the whole list back, because SetScreens takes the full set. Only
    // the size of screen 0 changes; its scale and the other screens stay.
    std::vector<Screen> screens;
    for (auto& s : Screen::Screens())
        screens.push_back(*s);
    if (screens.empty())
        return;
    screens[0].boundsSize = points;
    // Set before the window is resized, so the layout below already sees the new screen size.
    Screen::SetScreens(screens);
    if (Window* key = Application::Shared().KeyWindow())
    {
        key->SetFrame(Rect{Point{}, points});
        key->LayoutIfNeeded();
    }
}

void HeadlessBackend::RotateDevice(int orientation)
{
    // Stored before the attempt, which takes no argument.
    Device::Current().SetOrientation(orientation);
    AttemptRotationToDeviceOrientation();
}
void HeadlessBackend::At(uint64_t refresh, std::function<void(HeadlessBackend&)> fn)
{
    // May be called from a scheduled function. The new entry goes to the end, where the running
    // scan still reaches it: added during refresh 5, an entry for 5 runs in the same pass and one
    // for 6 waits.
    if (fn)
        m_Scheduled.emplace_back(refresh, std::move(fn));
}

namespace
{
HardwareInput& InstalledHardwareInput()
{
    static HardwareInput input;
    return input;
}

// "left", "right", "middle" or 0 to 2; -1 for anything else.
int MouseButtonNamed(const std::string& name)
{
    if (name == "left" || name == "0")
        return 0;
    if (name == "right" || name == "1")
        return 1;
    if (name == "middle" || name == "2")
        return 2;
    return -1;
}
} // namespace

void SetHardwareInput(HardwareInput input)
{
    // Replaces the whole set of handlers at once. Scripted events look them up when they fire, so
    // a handler left empty simply makes its events do nothing.
    InstalledHardwareInput() = std::move(input);
}

const HardwareInput& GetHardwareInput()
{
    return InstalledHardwareInput();
}

bool HeadlessBackend::AddScript(const std::string& script, std::string* error)
{
    // Entries collect here and reach the schedule only when the whole script has parsed, so an
    // error in the last entry leaves nothing of the script behind. A script looks like "5:tap 10
    // 20; 8:background".
    std::vector<std::pair<uint64_t, std::function<void(HeadlessBackend&)>>> parsed;
    std::string text = script;
    // A newline separates entries just as a semicolon does, so text to be typed can contain
    // neither.
    std::replace(text.begin(), text.end(), '\n', ';');
    std::stringstream entries(text);
    std::string entry;
    auto fail = [&](const std::string& why)
    {
        if (error)
            *error = "'" + entry + "': " + why;
        return false;
    };
    while (std::getline(entries, entry, ';'))
    {
        const size_t first = entry.find_first_not_of(" \t\r");
        if (first == std::string::npos)
            continue;
        // The carriage return counts as blank, so lines that end in one parse as well. Trailing
        // blanks go too, even from the text of "type" and "compose".
        entry = entry.substr(first, entry.find_last_not_of(" \t\r") - first + 1);
        // Only the first colon separates, so an argument such as a URL may contain more of them.
        const size_t colon = entry.find(':');
        if (colon == std::string::npos || colon == 0)
            return fail("expected <refresh>:<command>");
        char* end = nullptr;
        const unsigned long long refresh = std::strtoull(entry.c_str(), &end, 10);
        // The number must end exactly at the colon: "5x:memory" and "5 :memory" are refused. Zero
        // is refused because refreshes count from 1.
        if (end != entry.c_str() + colon || refresh == 0)
            return fail("the refresh must be a number from 1");
        std::istringstream command(entry.substr(colon + 1));
        std::string word;
        command >> word;
        // The entry after its command word (one separating blank dropped), for the commands that take text.
        const auto restOfEntry = [&command]
        {
            std::string text;
            // Takes the blank after the command word along, hence the erase. With two blanks
            // there, the second belongs to the text.
            std::getline(command, text);
            if (!text.empty() && text[0] == ' ')
                text.erase(0, 1);
            return text;
        };
        std::function<void(HeadlessBackend&)> fn;
        if (word == "resign")
            fn = [](HeadlessBackend& b) { b.ResignActive(); };
        else if (word == "activate")
            fn = [](HeadlessBackend& b) { b.BecomeActive(); };
        else if (word == "background")
            fn = [](HeadlessBackend& b) { b.EnterBackground(); };
        else if (word == "foreground")
            fn = [](HeadlessBackend& b) { b.EnterForeground(); };
        else if (word == "language")
        {
            // "language <locale name>": the device's language from now on (seen at the next foreground).
            std::string name;
            if (!(command >> name))
                return fail("language takes a locale name");
            fn = [name](HeadlessBackend&) { SetSystemLanguageForTesting(name); };
        }
        else if (word == "memory")
            fn = [](HeadlessBackend& b) { b.MemoryWarning(); };
        else if (word == "terminate")
            fn = [](HeadlessBackend& b) { b.Terminate(); };
        else if (word == "rotate")
        {
            int o = 0;
            if (!(command >> o) || o < 1 || o > 6)
                return fail("rotate takes an orientation from 1 to 6");
            fn = [o](HeadlessBackend& b) { b.RotateDevice(o); };
        }
        else if (word == "tap")
        {
            double x = 0, y = 0;
            if (!(command >> x >> y))
                return fail("tap takes x and y");
            const uint64_t at = refresh;
            fn = [x, y, at](HeadlessBackend& b)
            {
                // The touch id exists only once the touch has begun, so the lift is scheduled from
                // here. "5:tap 10 20" begins at refresh 5 and ends at 6, which leaves the
                // application one refresh in between. If RunScheduledAt jumps to 10, both happen
                // in the same pass, since 6 has passed as well.
                const int id = b.TouchBegan(Point{x, y});
                b.At(at + 1, [id](HeadlessBackend& b2) { b2.TouchEnded(id); });
            };
        }
        else if (word == "touch" || word == "move")
        {
            // Touches by the script's own id: "touch <id> <x> <y>" begins one, "move <id> <x> <y>" moves it.
            int id = 0;
            double x = 0, y = 0;
            if (!(command >> id >> x >> y))
                return fail(word + " takes an id, x and y");
            const bool begin = word == "touch";
            fn = [id, x, y, begin](HeadlessBackend& b) {
                b.ScriptTouch(id, begin ? TouchPhase::Began : TouchPhase::Moved, Point{x, y});
            };
        }
        else if (word == "lift" || word == "cancel")
        {
            int id = 0;
            if (!(command >> id))
                return fail(word + " takes the touch id");
            const TouchPhase phase = word == "lift" ? TouchPhase::Ended : TouchPhase::Cancelled;
            fn = [id, phase](HeadlessBackend& b) { b.ScriptTouch(id, phase, Point{}); };
        }
        else if (word == "touches")
        {
            // "touches <n> <x> <y>": n fingers down at once (ids 1000 and on), one point apart in x.
            int n = 0;
            double x = 0, y = 0;
            if (!(command >> n >> x >> y) || n < 1 || n > 1000)
                return fail("touches takes a count from 1 to 1000, x and y");
            fn = [n, x, y](HeadlessBackend& b)
            {
                // Gathered into one event so that a view gets its fingers in a single call: n = 3
                // at x = 100 gives 100, 101 and 102. They are not entered in m_ScriptTouches, so
                // "move" and "lift" do not reach them by script id.
                std::vector<TouchChange> changes;
                for (int i = 0; i < n; ++i)
                    changes.push_back(TouchChange{-1, TouchPhase::Began, Point{x + i, y}});
                b.TouchEvent(changes);
            };
        }
        else if (word == "mouse")
        {
            // "mouse <button> down|up <x> <y>": a mouse button at a point of the key window.
            std::string name, action;
            double x = 0, y = 0;
            // A missing name and an unknown one both become -1, so one test below covers the two.
            const int button = (command >> name) ? MouseButtonNamed(name) : -1;
            if (button < 0 || !(command >> action) || (action != "down" && action != "up") || !(command >> x >> y))
                return fail("mouse takes left, right or middle, down or up, x and y");
            const bool down = action == "down";
            fn = [button, down, x, y](HeadlessBackend&)
            {
                // Looked up at playback, so a script can be added before SetHardwareInput is
                // called.
                if (const auto& handler = GetHardwareInput().mouseButton)
                    handler(button, down, Point{x, y});
            };
        }
        else if (word == "mousemove")
        {
            double x = 0, y = 0;
            if (!(command >> x >> y))
                return fail("mousemove takes x and y");
            fn = [x, y](HeadlessBackend&)
            {
                if (const auto& handler = GetHardwareInput().mouseMoved)
                    handler(Point{x, y});
            };
        }
        else if (word == "wheel")
        {
            double dy = 0;
            if (!(command >> dy))
                return fail("wheel takes the steps, positive up");
            fn = [dy](HeadlessBackend&)
            {
                if (const auto& handler = GetHardwareInput().wheel)
                    handler(dy);
            };
        }
        else if (word == "key")
        {
            // "key <code> down|up": a key by the engine's key code; "key <name>": the named key pressed,
            // released on the next refresh (the name resolved when it is pressed).
            std::string first, action, extra;
            // Words that are missing stay empty, and the checks below rely on that to tell the two
            // forms apart.
            command >> first >> action >> extra;
            // A first letter selects the name form: "key escape" is a name, "key 12 down" a code.
            // The cast is needed because isalpha is undefined for negative characters.
            const bool named = !first.empty() && std::isalpha(static_cast<unsigned char>(first[0])) != 0;
            if (named)
            {
                // Testing the second word is enough, since there can be no third without it.
                if (!action.empty())
                    return fail("key takes a key name alone, or a key code and down or up");
                // The engine's names are lower case; the window's script names keys as SDL does ("Escape").
                std::transform(first.begin(), first.end(), first.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                const uint64_t at = refresh;
                fn = [first, at](HeadlessBackend& b)
                {
                    const HardwareInput& input = GetHardwareInput();
                    const int32_t code = input.keyCodeOfName ? input.keyCodeOfName(first) : 0;
                    // An unknown name is found only at playback, so it is reported then and the
                    // script goes on. No release is scheduled for it.
                    if (code <= 0)
                    {
                        std::fprintf(stderr, "headless script: no key named '%s'\n", first.c_str());
                        return;
                    }
                    if (input.key)
                        input.key(code, true);
                    // The release uses the code found at the press, so both halves concern the
                    // same key even if the handlers are replaced in between.
                    b.At(at + 1,
                         [code](HeadlessBackend&)
                         {
                             if (const auto& handler = GetHardwareInput().key)
                                 handler(code, false);
                         });
                };
            }
            else
            {
                char* end = nullptr;
                const long code = std::strtol(first.c_str(), &end, 10);
                // The whole word must be a number from 1 to 65535: "12a" stops at the letter and
                // is refused, as is a word left over after down or up.
                if (first.empty() || *end != '\0' || code <= 0 || code > 0xffff || !extra.empty() ||
                    (action != "down" && action != "up"))
                    return fail("key takes a key code from 1 and down or up, or a key name");
                const bool down = action == "down";
                fn = [code, down](HeadlessBackend&)
                {
                    if (const auto& handler = GetHardwareInput().key)
                        handler(static_cast<int32_t>(code), down);
                };
            }
        }
        else if (word == "size")
        {
            double w = 0, h = 0;
            if (!(command >> w >> h) || w < 1 || h < 1)
                return fail("size takes a width and a height in points");
            fn = [w, h](HeadlessBackend& b) { b.SetWindowSize(Size{w, h}); };
        }
        else if (word == "pad")
        {
            // "pad attach", "pad <i> press|release <button>", "pad <i> axis <name> <value>", "pad <i>
            // detach".
            std::string first;
            command >> first;
            // Pads are numbered in the order they are attached, from 0, and a detached number is
            // not given out again. Later entries have to count on that, because nothing reports
            // the number to the script.
            if (first == "attach")
                fn = [](HeadlessBackend&) { AttachVirtualPad(); };
            else
            {
                char* padEnd = nullptr;
                const long pad = std::strtol(first.c_str(), &padEnd, 10);
                std::string verb, name;
                // Only the form of the number is checked here. Whether such a pad exists is known
                // at playback, and an entry for a missing pad then does nothing.
                if (first.empty() || *padEnd != '\0' || pad < 0 || !(command >> verb))
                    return fail("pad takes attach, or a pad number and press, release, axis or detach");
                if (verb == "press" || verb == "release")
                {
                    // Checked while parsing, so a misspelt button rejects the script instead of
                    // being ignored at playback.
                    if (!(command >> name) || !IsVirtualPadButtonName(name))
                        return fail("pad " + verb + " takes a button name");
                    const bool down = verb == "press";
                    fn = [pad, name, down](HeadlessBackend&) { SetVirtualPadButton((int)pad, name, down); };
                }
                else if (verb == "axis")
                {
                    float value = 0;
                    if (!(command >> name >> value) || !IsVirtualPadAxisName(name) || value < -1 || value > 1)
                        return fail("pad axis takes an axis name and a value from -1 to 1");
                    fn = [pad, name, value](HeadlessBackend&) { SetVirtualPadAxis((int)pad, name, value); };
                }
                else if (verb == "detach")
                    fn = [pad](HeadlessBackend&) { DetachVirtualPad((int)pad); };
                else
                    return fail("unknown pad action '" + verb + "'");
            }
        }
        else if (word == "accel")
        {
            // The device's acceleration in g; the step waits until the sensor queue has delivered it.
            double x = 0, y = 0, z = 0;
            if (!(command >> x >> y >> z))
                return fail("accel takes x, y and z");
            fn = [x, y, z](HeadlessBackend&) { SetDeviceAcceleration(Acceleration{x, y, z}, true); };
        }
        else if (word == "type")
        {
            // The rest of the entry is typed into the first responder.
            const std::string text = restOfEntry();
            if (text.empty())
                return fail("type takes the text to type");
            fn = [text](HeadlessBackend&) { TypeText(text); };
            // Stored here because the rest of the entry was text, which leaves no words for the
            // check on trailing ones.
            parsed.emplace_back(refresh, std::move(fn));
            continue;
        }
        else if (word == "compose")
        {
            // The rest of the entry is the input method's composition string; "compose" alone ends it.
            const std::string text = restOfEntry();
            // Empty text is passed on as it is, since that is how a composition ends; "type"
            // refuses it instead.
            fn = [text](HeadlessBackend&)
            {
                if (const auto& handler = GetHardwareInput().composition)
                    handler(text);
            };
            parsed.emplace_back(refresh, std::move(fn));
            continue;
        }
        else if (word == "keyboard")
        {
            std::string action;
            command >> action;
            if (action == "done")
                fn = [](HeadlessBackend&) { PressKeyboardToolbarButton(true); };
            else if (action == "cancel")
                fn = [](HeadlessBackend&) { PressKeyboardToolbarButton(false); };
            else if (action == "return")
                fn = [](HeadlessBackend&) { PressReturnKey(); };
            else if (action == "dismiss")
                fn = [](HeadlessBackend&) { DismissKeyboard(); };
            else
                return fail("keyboard takes done, cancel, return or dismiss");
        }
        else if (word == "screen")
        {
            // "screen add <w> <h> <scale>" connects an external screen; "screen remove <i>" disconnects
            // screen i (1 and on; the main screen stays).
            std::string action;
            command >> action;
            if (action == "add")
            {
                double w = 0, h = 0, scale = 0;
                if (!(command >> w >> h >> scale) || w < 1 || h < 1 || scale <= 0)
                    return fail("screen add takes a width, a height and a scale");
                fn = [w, h, scale](HeadlessBackend&)
                {
                    // The list is read at playback, so two "screen add" entries build on each
                    // other and the new screen gets the highest number.
                    std::vector<Screen> screens;
                    for (auto& sc : Screen::Screens())
                        screens.push_back(*sc);
                    Screen added;
                    added.boundsSize = Size{w, h};
                    added.scale = added.nativeScale = scale;
                    screens.push_back(added);
                    Screen::SetScreens(screens);
                };
            }
            else if (action == "remove")
            {
                int index = 0;
                // Screen 0 is the main one, so the lowest number that can be removed is 1.
                if (!(command >> index) || index < 1)
                    return fail("screen remove takes a screen number from 1");
                fn = [index](HeadlessBackend&)
                {
                    std::vector<Screen> screens;
                    for (auto& sc : Screen::Screens())
                        screens.push_back(*sc);
                    // The count is known only now. With two screens, 1 is removed and 2 is
                    // ignored.
                    if ((size_t)index < screens.size())
                    {
                        screens.erase(screens.begin() + index);
                        Screen::SetScreens(screens);
                    }
                };
            }
            else
                return fail("screen takes add or remove");
        }
        else if (word == "url")
        {
            std::string url;
            // Read as one word, so a URL with a blank in it fails the trailing word check below.
            if (!(command >> url))
                return fail("url takes the URL");
            fn = [url](HeadlessBackend& b) { b.OpenURL(url); };
        }
        else
            return fail("unknown command");
        std::string extra;
        // Catches surplus arguments, so "5:memory now" is an error and not a memory warning with
        // the rest ignored.
        if (command >> extra)
            return fail("unexpected '" + extra + "'");
        parsed.emplace_back(refresh, std::move(fn));
    }
    // Added behind what is already scheduled, so for the same refresh an earlier script's entries
    // run first.
    for (auto& p : parsed)
        m_Scheduled.push_back(std::move(p));
    return true;
}
} // namespace ak
