#pragma once
// Demo.AnimatorProbe: a script beside an animator. For its first 12 updates it prints what the animator's
// script face answers (the current state's name hash and time, the next state, the current clips with
// their weights, the layer count and weight), after setting and resetting the trigger "Jump" at update 3,
// setting it at update 5 and calling triggers of a float and of a missing name at update 8.
// Demo.CubeSlider: a script beside an animator that sets its trigger "Slide" at its 60th update.
namespace rt
{
struct Image;
}

void RegisterAnimatorProbe(rt::Image* image);
