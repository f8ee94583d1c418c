#pragma once
// The timed level's pilot (class Demo.TimedLevelPilot, samples/timed.txt). It builds the level's vehicle
// through the building screen's stock (driver, frame, propeller), starts the run, presses the bar's
// propeller button, and plays the extra-time offer through the ads service of this machine (the
// rewarded-video network's test hooks): a view closed early, then a completed one during the run (the
// bonus seconds and their countdown), the time running out, a restart through the scene loader, a second
// run that runs out of time and a completed view in state 8 whose bonus waits for the restart. Each step
// prints one line; the pilot's state lives in statics, as the scene (and the pilot with it) loads anew.
namespace rt
{
struct Image;
}

// Adds the pilot's class to the image (called by the demo scripts' registration, after the game's).
void RegisterTimedLevelPilot(rt::Image* image);
