#pragma once
// The control probe of the canvas sample: on a button's object it counts the button's clicks and reports
// each click and each change of the button's visual state and shown colour, so that a scripted run shows
// what the event system did with its input.
namespace rt
{
struct Image;
}

// Adds the probe's class to the image (called by the demo scripts' registration).
void RegisterControlProbe(rt::Image* image);
