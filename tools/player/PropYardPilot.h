#pragma once
// The prop yard's pilot (samples/props.txt): a line for each step the headless script or the pilot
// takes — the strip's page after each release, the panel opening and closing with the input lock
// count, the notification codes it sends at set updates — and the label that the activation manager
// shows while condition 20 is set.
namespace rt
{
struct Image;
}

// Adds the pilot's classes to the image (called by the demo scripts' registration, after the game's).
void RegisterPropYardPilot(rt::Image* image);
