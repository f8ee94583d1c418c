#pragma once
// The pilots tap only what a player can see. Before a tap, the check asks of the frame what a finger
// at that point would meet:
//   1. the control is active, its widget and collider enabled, and a press button among its components
//      neither disabled nor busy;
//   2. the game's input manager, with the very hit test a touch takes, finds the control's widget
//      there (not another widget, nor a backdrop's collider that swallows the touch);
//   3. no renderer outside the control's own subtree is drawn over it at that point: one of a camera
//      drawn later, or of the same camera nearer to it;
//   4. no ad banner of the ads service is drawn over the point.
// A tap that fails prints one line, "<pilot>: failed: tap on <control> at <x y>: <what covers it>",
// the player quits, and TapCheckExitCode() turns 1: the player's exit code when it would otherwise
// end with 0.
//
// Use: `pilot::Tap("MyPilot", button)` checks and then scripts the touch (down, up four refreshes
// later) at the control's centre; `pilot::CheckedPress("MyPilot", button)` checks the same point and
// then runs the button's press action at once, for pilots whose steps press in the same frame. Both
// return false (and do nothing) when the check fails. `pilot::TapBlocker` answers the check alone.
#include <cstdint>
#include <string>

#include "platform/appkit/UIKit.h"

namespace TorvoEngine
{
struct GameObject;
}

namespace pilot
{
// The window point (points, y down) of the control's centre: its collider's, else its transform's,
// seen through the camera the input manager casts its rays with. False without either.
bool TapPointOf(TorvoEngine::GameObject* control, ak::Point* point);
// Empty when a tap at the window point reaches the control as the topmost drawn, enabled element; else
// what stands in the way, naming the object ("covered by sprite 'Title Page'", "the touch reaches
// widget 'Level 1'", "covered by the ad banner of placement 'banner'", "disabled", ...).
std::string TapBlocker(TorvoEngine::GameObject* control, const ak::Point& point);
// The check at the control's centre; a blocked tap prints the failure line and returns false.
bool CheckTap(const char* pilotName, TorvoEngine::GameObject* control);
// The check, then a tap of the first finger at the control's centre (down, up four refreshes later).
bool Tap(const char* pilotName, TorvoEngine::GameObject* control);
// The check, then the control's press button activated as the tap's release would.
bool CheckedPress(const char* pilotName, TorvoEngine::GameObject* control);
// 1 once a tap check failed in this run, else 0.
int32_t TapCheckExitCode();
} // namespace pilot
