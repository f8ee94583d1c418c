#pragma once
// The level selection's pilot (class Demo.SelectionPilot): the game sample's home screen and the short
// level of its episode played headless, each step a "SelectionPilot:" line. On the home screen it drags
// the level selection by exactly a sixteenth of the screen width (the page stays) and by one pixel more
// (the page turns and is saved), buys the second row with exactly its cost (the scene reloads with the
// row's unlock effect and a balance of 0) and presses level 1 twice (one start). In the level it places the
// rotor (part type 31) the rotation hint watches, waits for the hint's hand, turns the part (the hint is
// finished and its flag stored), presses Escape (the pause) and the pause's levels button, and ends the
// run back on the level selection. A run that finds the row already bought (the second run on one
// install) reports the page the selection opened on and ends.
// With m_task set it arranges one view and ends the run on it instead, for a frame check: 1 the selection
// page (the title hidden, the credits held at their start), 2 the credits 2 s after their start, 3 the
// rotation hint's hand over the rotor; 4 only reports the page the home screen opened on and ends; 5 plays
// the title's services instead: progress stored offline, two game-mode-1 events (one game-centre sign-in on
// the platform's game centre service, which re-sends the stored progress one report per pump pass and
// shows the completed achievement's popup once), then the full-screen ad (UI events 52 and 53). In a window
// it does nothing.
#include <cstdint>

namespace rt
{
struct Image;
}

void RegisterSelectionPilot(rt::Image* image);
