#pragma once
// The sample level's pilot (class Demo.SampleLevelPilot, on the scene's "Pilot" object). In a headless run
// it builds the level's vehicle the way a person would, by touches the headless back end delivers: a press
// on each part panel entry dragged to its grid cell, a tap on the HUD's play button, a tap on the running
// vehicle's propeller. It then watches the run until the goal fires or 600 fixed steps pass and prints
// what happened (the goal's step, the hash of the running vehicle's bodies at that step, the stars and the
// time), and quits the player; in the game (the level opened from the game's flow) it waits for the
// level's results screen instead and taps its next-level button, or its back button when the level has
// no next one. In a window it drives nothing: it prints the same lines and the touches it
// sees while a person plays; R takes a run that is on or over back to building and, while building, loads
// the level anew.
#include <cstdint>

namespace rt
{
struct Image;
}

// Adds the pilot's class to the image (called by the demo scripts' registration, after the game's).
void RegisterSampleLevelPilot(rt::Image* image);
// 1 once a headless pilot failed (no goal within its steps, a touch the level did not answer, the player
// stopping first), else 0: the player's exit code when the player would otherwise end with 0.
int32_t SampleLevelPilotExitCode();
// Another pilot of the scene (the building tutorial's) holds the pilot's building touches until it lets
// them go: the first part is pressed only then.
void HoldSampleLevelTouches(bool held);
