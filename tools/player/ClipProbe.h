#pragma once
// The clip probe of the player's clip-bundle check: its stored field lists the bundle's animation clips;
// at its start it prints each clip's length and event count, then adds an event to the first clip and
// prints its count again.
namespace rt
{
struct Image;
}

// Adds the probe's class to the image (called by the demo scripts' registration).
void RegisterClipProbe(rt::Image* image);
