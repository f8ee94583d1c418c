#pragma once
// The part bar sample's pilot (samples/partbar.txt): enables the first `count` part buttons of the bar
// (the rest disabled), lays the bar out for the screen every frame and prints the enabled buttons' places
// and the bar's squeeze once the screen has a size it has not seen.
namespace rt
{
struct Image;
}

// Adds the pilot's class to the image (called by the demo scripts' registration, after the game's).
void RegisterPartBarPilot(rt::Image* image);
