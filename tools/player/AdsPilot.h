#pragma once
// The ads sample's pilot (samples/ads.txt): prints the ad placements the game registered with the ads
// service and the banner's rectangle, then plays rewarded videos through the reward video dialog (the
// network has a video, the watch button's binding is pressed, the network ends the view completed, then
// skipped) and prints what each paid and how many coins flew into the currency display; then a rewarded
// offer's states; last it takes a snapshot through the camera's snapshot effect and prints its flash.
namespace rt
{
struct Image;
}

// Adds the pilot's class to the image (called by the demo scripts' registration, after the game's).
void RegisterAdsPilot(rt::Image* image);
