#pragma once
// The shell's video player. Playing movies (full screen, into a view or into a texture) is not built yet:
// this platform has no media decoding for it; only the scaling rule the players share is here.

class VideoPlayer
{
public:
    // Whether a video of width x height shown aspect-fit on a screen of screenWidth x screenHeight nearly
    // fills it: with r = (width / height) / (screenWidth / screenHeight), both width and height come back
    // when multiplied by r and rounded up (so r is at most 1 and only rounding short of it). Such a video
    // is switched from aspect fit to aspect fill.
    static bool CheckScalingModeAspectFill(float width, float height, float screenWidth, float screenHeight);
};
