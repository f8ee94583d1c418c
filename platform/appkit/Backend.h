#pragma once
// Back ends of the application platform: what drives the run loop, the clock, the screens and the input.
// The headless back end runs on a virtual clock and takes scripted lifecycle and touch events; the SDL back
// end (Sdl.h) shows a real window.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/UIKit.h"

namespace ak
{
// The native display that graphics contexts are made for.
struct NativeDisplay
{
    enum class Kind
    {
        Headless, // no window system: surfaceless or pbuffer contexts
        X11,      // handle is the X11 Display*
    };
    Kind kind = Kind::Headless;
    void* handle = nullptr;
};

class Backend
{
public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;
    // The clock in nanoseconds.
    virtual uint64_t Now() = 0;
    // Delivers input events that are already pending.
    virtual void PollInput() {}
    virtual NativeDisplay GetNativeDisplay() const { return NativeDisplay(); }
    // The native window showing this layer, or 0.
    virtual uintptr_t NativeWindowFor(const Layer& layer) const
    {
        (void)layer;
        return 0;
    }
    // A window became the key window and visible.
    virtual void WindowShown(Window& window) { (void)window; }
    // Whether frames presented on this layer go to an offscreen window of the back end (no native window,
    // but a surface of the layer's size to present into).
    virtual bool PresentsOffscreen(const Layer& layer) const
    {
        (void)layer;
        return false;
    }
    // Runs the launched application until it stops; answers the exit code.
    virtual int Run(Application& app) = 0;

    // Whether the player's pilots (the scripted players of tests and headless runs) drive this back end:
    // always the headless one; a window only when it was opened for them (SdlOptions::pilotsDrive).
    virtual bool TakesPilotScripts() const { return false; }
    // A pilot's steps in HeadlessBackend::AddScript's form, counted in this back end's refreshes; false
    // (adding nothing, error saying why) when the back end takes none or an entry is malformed.
    virtual bool AddPilotScript(const std::string& script, std::string* error)
    {
        (void)script;
        if (error != nullptr)
            *error = "this back end takes no pilot scripts";
        return false;
    }
    // The refreshes run so far, as the pilots' steps count them.
    virtual uint64_t PilotRefreshes() const { return 0; }
};

// A desktop's pointer and keys: the mouse's buttons (0 left, 1 right, 2 middle) and movement in the key
// window's points, the wheel's steps (positive up) and keys as the engine's key codes. The shell installs
// the handlers; the headless script and the window send through them, between refreshes as touches are
// delivered. A missing handler drops its input.
struct HardwareInput
{
    std::function<void(int32_t button, bool down, Point p)> mouseButton;
    std::function<void(Point p)> mouseMoved;
    std::function<void(double dy)> wheel;
    std::function<void(int32_t key, bool down)> key;
    // The engine's code of a key name ("escape", "right", "a"), 0 for a name it does not know: the headless
    // script's "key <name>" presses keys by name through it.
    std::function<int32_t(const std::string& name)> keyCodeOfName;
    // The input method's composition string (empty: none), as the headless script's "compose" sets it.
    std::function<void(const std::string& text)> composition;
};
void SetHardwareInput(HardwareInput input);
const HardwareInput& GetHardwareInput();

// The back end in use (null before one is installed); installing one replaces the previous.
Backend* CurrentBackend();
// The current back end's clock (0 without one), read under the lock that installing and removing take, so
// a thread of its own (the motion queue) never reads a back end while it is destroyed.
uint64_t CurrentBackendNow();
void InstallBackend(std::unique_ptr<Backend> backend);
void RemoveBackend();

// Starts the application: installs the back end, marks the calling thread as the main thread, creates the
// delegate of the named class (no such class: a message on standard error and exit code 1), launches, makes
// the application active and runs the back end's loop. Answers the exit code.
int ApplicationMain(int argc, char** argv, const std::string& delegateClassName,
                    std::unique_ptr<Backend> backend);

// One 375 x 667 point screen at scale 2.
std::vector<Screen> DefaultHeadlessScreens();

struct HeadlessOptions
{
    // Refreshes to run before the application is terminated; negative: until stopped.
    int64_t maxFrames = -1;
    std::vector<Screen> screens = DefaultHeadlessScreens();
    // Launch options handed to the delegate.
    Value launchOptions;
    // Scripted events (see HeadlessBackend::AddScript), run as the refreshes are reached.
    std::string script;
};

// The headless back end and its test driver: time passes only in RunFrames and AdvanceTime, 1/60 second per
// refresh; lifecycle and touch events are delivered at once, between frames, as the platform would.
class HeadlessBackend : public Backend
{
public:
    explicit HeadlessBackend(HeadlessOptions options = HeadlessOptions());
    ~HeadlessBackend() override;
    const char* Name() const override { return "headless"; }
    uint64_t Now() override { return m_Now.load(std::memory_order_relaxed); }
    int Run(Application& app) override;

    // Installs this back end's screens and clock (done by ApplicationMain; tests may call it directly).
    void Activate();
    // Launches the application with the delegate (launch, then become active).
    void Launch(std::shared_ptr<ApplicationDelegate> delegate);

    // n refreshes: each advances the clock by 1/60 s, runs one run-loop turn and refreshes the display links.
    // Stops early when the application asks to stop.
    void RunFrames(int64_t n);
    // One run-loop turn without advancing the clock.
    void Turn();
    void AdvanceTime(double seconds);
    uint64_t Refreshes() const { return m_Refreshes; }
    // The virtual clock at a refresh, in nanoseconds: 1/60 s each.
    static uint64_t RefreshTime(uint64_t refresh) { return refresh * 1000000000ull / 60ull; }

    // Lifecycle as the platform delivers it.
    void ResignActive();
    void BecomeActive();
    void EnterBackground(); // resign, then background
    void EnterForeground(); // foreground, then become active
    void MemoryWarning();
    void Terminate();
    bool OpenURL(const std::string& url, const Value& sourceApplication = Value(),
                 const Value& annotation = Value());

    // Touches in key-window points; each returns the touch's id (or takes it).
    int TouchBegan(Point p, int tapCount = 1);
    void TouchMoved(int id, Point p);
    void TouchEnded(int id);
    void TouchCancelled(int id);
    // Several touches changing in one event.
    struct TouchChange
    {
        int id; // -1 begins a new touch
        TouchPhase phase;
        Point p;
    };
    std::vector<int> TouchEvent(const std::vector<TouchChange>& changes);
    size_t LiveTouchCount() const { return m_Touches.size(); }

    // Turns the device; the key window follows when its root controller allows it.
    void RotateDevice(int orientation);
    // A touch named by a script's own id: began (a new touch), moved, ended or cancelled.
    void ScriptTouch(int scriptId, TouchPhase phase, Point p);
    // The main screen and the key window take a new size in points.
    void SetWindowSize(Size points);

    // Runs fn before the given refresh (counted from 1) once the clock reaches it.
    void At(uint64_t refresh, std::function<void(HeadlessBackend&)> fn);
    // Adds a text script: entries "<refresh>:<command>" separated by ";" or new lines, commands "resign",
    // "activate", "background", "foreground", "memory", "terminate", "rotate <1-6>", "tap <x> <y>" (began,
    // ended one refresh later), "touch <id> <x> <y>" / "move <id> <x> <y>" / "lift <id>" / "cancel <id>"
    // (touches by the script's own id), "touches <n> <x> <y>" (n fingers at once), "size <w> <h>" (window
    // points), "pad attach" / "pad <i> press|release <button>" / "pad <i> axis <name> <value>" / "pad <i>
    // detach" (virtual game pads, GameController.h), "accel <x> <y> <z>" (the device's acceleration,
    // delivered before the next step), "type <text>" (typed into the first responder), "keyboard
    // done|cancel|return|dismiss" (TextInput.h), "compose <text>" (the input method's composition string
    // through GetHardwareInput; "compose" alone ends it), "screen add <w> <h> <scale>" / "screen remove <i>" (external
    // screens), "url <text>", and a desktop's input through GetHardwareInput: "mouse left|right|middle
    // down|up <x> <y>", "mousemove <x> <y>" (window points), "wheel <dy>", "key <code> down|up" (engine key
    // codes; shift, control, alt and command held down make the modifiers of the keys pressed meanwhile) and "key <name>" (the key of that engine key name, in any case: "escape", "right", "a";
    // pressed, released one refresh later; an unknown name is reported when its refresh comes). Answers
    // false (adding nothing) when an entry is malformed; error then tells which.
    bool AddScript(const std::string& script, std::string* error = nullptr);
    bool TakesPilotScripts() const override { return true; }
    bool AddPilotScript(const std::string& script, std::string* error) override
    {
        return AddScript(script, error);
    }
    uint64_t PilotRefreshes() const override { return m_Refreshes; }
    // Another back end driving this one's script (the windowed one): the steps due at that refresh.
    void RunScheduledAt(uint64_t refresh);
    // Scripted steps not yet run.
    size_t ScheduledCount() const { return m_Scheduled.size(); }

private:
    void RunScheduled();
    void Deliver(const std::vector<std::pair<std::shared_ptr<Touch>, TouchPhase>>& changed);
    HeadlessOptions m_Options;
    std::atomic<uint64_t> m_Now{0};
    uint64_t m_Refreshes = 0;
    int m_NextTouchId = 1;
    std::vector<std::pair<uint64_t, std::function<void(HeadlessBackend&)>>> m_Scheduled;
    std::vector<std::pair<int, std::shared_ptr<Touch>>> m_Touches;
    std::map<int, int> m_ScriptTouches; // script id -> touch id
};

// The installed back end when it is the headless one (tests and headless runs), else null (a window).
inline HeadlessBackend* CurrentHeadlessBackend()
{
    return dynamic_cast<HeadlessBackend*>(CurrentBackend());
}

// The installed back end when the pilots drive it (headless, or a window opened for them), else null (a
// person plays).
inline Backend* CurrentPilotBackend()
{
    Backend* backend = CurrentBackend();
    return backend != nullptr && backend->TakesPilotScripts() ? backend : nullptr;
}
} // namespace ak
