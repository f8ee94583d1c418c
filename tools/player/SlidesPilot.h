#pragma once
// The slides sample's pilot (samples/slides.txt): prints each sound cue of the story slide show with the
// show's clock when it played, each slide that leaves and the continue button's showing, then presses
// the button (the show is marked seen).
namespace rt
{
struct Image;
}

// Adds the pilot's class to the image (called by the demo scripts' registration, after the game's).
void RegisterSlidesPilot(rt::Image* image);
