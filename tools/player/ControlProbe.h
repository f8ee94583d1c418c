#pragma once
// The scripts of the canvas UI samples: the control probe of the canvas sample (on a button's object it
// counts the button's clicks and reports each click and each change of the button's visual state and
// shown colour, so that a scripted run shows what the event system did with its input), and the ui
// sample's panel switch (a button that opens or closes a panel) and sound settings (a toggle that pauses
// the audio listener and a slider that sets its volume).
namespace rt
{
struct Image;
}

// Adds the probe's class to the image (called by the demo scripts' registration).
void RegisterControlProbe(rt::Image* image);
