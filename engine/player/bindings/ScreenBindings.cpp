// Native bodies of TorvoEngine.Screen and TorvoEngine.Cursor on the screen manager. Before the shell
// registered one, the bodies answer an empty screen and requests go nowhere.
#include "engine/textures/screen/ScreenManager.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/input/Screen.h"

namespace
{
using TorvoEngine::CursorLockMode;
using TorvoEngine::Resolution;
namespace icall = TorvoEngine::icall;
using icall::Id;

// The braces fill Resolution by position, so this order has to follow the order of its fields.
Resolution ToScript(const ScreenResolution& r)
{
    return Resolution{r.width, r.height, r.refreshRate};
}

// R is deduced from the fallback alone, so the fallback's type fixes what the script receives: 0
// gives an int, 0.0f a float, and the result of `read` is converted to it. The manager is fetched
// on each call, so one registered later is picked up without registering the bodies again.
template <class R, class F> R WithScreen(R fallback, F&& read)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? read(*screen) : fallback;
}
} // namespace

void RegisterScreenBindings()
{
    icall::Register<Id::Screen_get_resolutions>(
        []
        {
            std::vector<ScreenResolution> modes;
            // Without a manager the list stays empty, and the script gets an array of length zero,
            // not null.
            if (const ScreenManager* screen = GetScreenManagerPtr())
                modes = screen->GetResolutions();
            auto* out = rt::NewArray<Resolution>(static_cast<int32_t>(modes.size()));
            for (size_t i = 0; i < modes.size(); ++i)
                (*out)[static_cast<int32_t>(i)] = ToScript(modes[i]);
            return out;
        });
    icall::Register<Id::Screen_get_currentResolution>(
        []
        {
            return WithScreen(Resolution{},
                              [](const ScreenManager& s) { return ToScript(s.GetCurrentResolution()); });
        });
    icall::Register<Id::Screen_SetResolution>(
        [](int32_t width, int32_t height, bool fullscreen, int32_t refreshRate)
        {
            // The values go on as the script gave them; with no manager the request is dropped.
            if (ScreenManager* screen = GetScreenManagerPtr())
                screen->RequestResolution(width, height, fullscreen, refreshRate);
        });
    icall::Register<Id::Screen_get_width>(
        [] { return WithScreen(0, [](const ScreenManager& s) { return s.GetWidth(); }); });
    icall::Register<Id::Screen_get_height>(
        [] { return WithScreen(0, [](const ScreenManager& s) { return s.GetHeight(); }); });
    icall::Register<Id::Screen_get_dpi>(
        [] { return WithScreen(0.0f, [](const ScreenManager& s) { return s.GetDPI(); }); });
    icall::Register<Id::Screen_get_fullScreen>(
        [] { return WithScreen(false, [](const ScreenManager& s) { return s.IsFullScreen(); }); });
    icall::Register<Id::Screen_set_fullScreen>(
        [](bool value)
        {
            ScreenManager* screen = GetScreenManagerPtr();
            if (screen == nullptr)
                return;
            // Only a change: against the pending request, or with none against the current state.
            const int32_t pending = screen->GetRequestedFullScreen();
            // -1 stands for no pending request. A pending one outranks the current state: if a
            // windowed screen has a pending 1 and the script sets false, (1 != 0) differs from
            // false and the new request is sent. Compared with the current state alone, it would
            // be dropped and the earlier switch to full screen would stay pending.
            const bool differs = pending != -1 ? (pending != 0) != value : screen->IsFullScreen() != value;
            if (differs)
                screen->SetFullScreenRequest(value);
        });
    icall::Register<Id::Screen_set_sleepTimeout>(
        [](int32_t value)
        {
            if (ScreenManager* screen = GetScreenManagerPtr())
                screen->SetSleepTimeout(value);
        });
    icall::Register<Id::Cursor_get_lockState>(
        []
        {
            // The state is cast by number, so the engine's lock values and CursorLockMode must
            // keep the same numbering.
            return WithScreen(CursorLockMode::None, [](const ScreenManager& s)
                              { return static_cast<CursorLockMode>(s.GetCursorLockState()); });
        });
}
