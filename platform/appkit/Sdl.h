#pragma once
// The windowed back end: an SDL2 window showing the key window, mouse and touch input as touches, focus
// and minimising as resign and become active, Escape and closing the window as the application's
// termination. SDL itself stays inside the library.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/Backend.h"

namespace ak
{
struct SdlOptions
{
    std::string title = "Torvo";
    int widthPoints = 375;
    int heightPoints = 667;
    bool highDpi = true;
    // Display refreshes to run before the application is terminated; negative: until the window closes.
    int64_t maxFrames = -1;
    Value launchOptions;
    // A script as HeadlessBackend::AddScript takes it, run against the window's views at the display
    // refreshes it names (checked by CreateSdlBackend: a malformed one opens no window). Besides its
    // commands, events the window system would send are pushed onto SDL's queue and reach the window as a
    // person's input does: "mouse down|up|move <x> <y>" (the left button, window points) and "key <name>"
    // (pressed, released one refresh later; SDL's key names: "Escape", "R", "Return"). The hardware forms
    // "mouse left|right|middle down|up <x> <y>" and "key <code> down|up" go to GetHardwareInput's handlers.
    // "resize <w> <h>" sets the window's size in points at its refresh, as a person dragging its corner;
    // "window focus-lost|focus-gained|minimize|restore" pushes what the window system sends then.
    std::string script;
    // The player's pilots drive the window (tests of the windowed game): the clock is the headless back
    // end's virtual one, 1/60 s a refresh whatever the wall time, refreshes back to back, so a windowed run
    // repeats a headless one; the pilots' touch steps of one finger at a time ("touch", "move", "lift",
    // "cancel", "tap") reach the window as the mouse's events on SDL's queue, delivered before the
    // refresh they name, and their other steps run as the headless back end runs them.
    bool pilotsDrive = false;
    // The virtual clock and back-to-back refreshes of the pilots' run without the pilots: the window's own
    // input (the script's mouse and key events, a person's) drives the game, and each refresh is 1/60 s
    // whatever the wall time, so a scripted person's run repeats itself and runs as fast as it can draw.
    bool virtualClock = false;
    // Keys pressed and released on the window, as the engine's key codes (the printable keys and Return,
    // Escape, Backspace, Tab and Space are their ASCII codes); Escape quits before it reaches this, unless
    // the on-screen keyboard is shown or the content takes it as its back key (below).
    std::function<void(int32_t key, bool pressed)> keyChanged;
    // Asked at each press of Escape: true when the content running in the window answers the back key
    // itself (its screens close and it quits on its own), so Escape reaches keyChanged as code 27 like any
    // key; false or unset, Escape quits the window.
    std::function<bool()> backKeyTaken;
};

// Null (with a line on standard error) when no window can be opened or the script is malformed.
std::unique_ptr<Backend> CreateSdlBackend(const SdlOptions& options);
// Runs fn when the windowed back end reaches the refresh (counted from 1); false for another back end.
bool ScheduleOnSdlBackend(Backend* backend, uint64_t refresh, std::function<void()> fn);
} // namespace ak
