#pragma once
// Stores one frame of each screen the game shows, for a window run's goldens: with TORVO_SCREEN_FRAMES=DIR
// the probe (kept over scene loads) names what is on screen from the active scene and the front-most of
// the screens laid over it (the pack selection, the credits page, the shop and its currency page, the
// pause screen, the results), and once a screen has stood still for a moment writes its frame as
// DIR/NN-scene-screen.png, NN counting the screens in the order they first showed. Each screen is
// stored once, the first time it shows; one line per stored frame ("ScreenFrames: NN-... stored"). The
// credits column is held at its start for its frame.
#include <string>

namespace rt
{
struct Image;
}

void RegisterScreenFramesProbe(rt::Image* image);
// The player's screenshot of the next presented frame (the probe's library does not link the display
// code; without a capture the probe stores nothing).
void SetScreenFramesCapture(void (*capture)(const std::string& path));
// While frames are stored (TORVO_SCREEN_FRAMES), whether the screen on show has no stored frame yet: a
// pilot waits for it before it leaves the screen.
bool ScreenFrameAwaited();
