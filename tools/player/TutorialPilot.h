#pragma once
// The tutorial pilot (class Demo.TutorialPilot, samples/tutorial.txt): the dash level's building screen
// with the building tutorial and a story book. It reports each change of the tutorial's demonstration
// (its step, whether it is armed and running) with the game's time scale; once the tutorial arms it holds
// the time scale at 0 for a while and reports where the hand is, showing the demonstration runs on real
// time; then it gives the time back and the level's own pilot places the parts and presses play. Once the
// run has started it leafs through the story book and reports its spreads and buttons. Each step prints
// a "TutorialPilot:" line.

namespace rt
{
struct Image;
}

void RegisterTutorialPilot(rt::Image* image);
