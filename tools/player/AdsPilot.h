#pragma once
// The ads sample's pilot (samples/ads.txt): prints the ad placements the game registered with the ads
// service and the banner's rectangle, then plays rewarded videos through the reward video dialog (the
// network has a video, the watch button's binding is pressed, the network ends the view completed, then
// skipped) and prints what each paid and how many coins flew into the currency display; then a rewarded
// offer's states; last it takes a snapshot through the camera's snapshot effect and prints its flash.
// In the game's extras scene (samples/game.txt, SampleGameAds) it also prints the update check's decision
// for a table of policy texts and the scene's checker's answer, opens and closes the price dialog and
// plays the story slides (their cue times) before the snapshot, which it takes through the snapshot
// button; TORVO_GAME_FRAME stops the run at the reward dialog's, the price dialog's or the story's frame.
namespace rt
{
struct Image;
}

// Adds the pilot's class to the image (called by the demo scripts' registration, after the game's).
void RegisterAdsPilot(rt::Image* image);
