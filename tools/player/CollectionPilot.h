#pragma once
// The collection sample's pilot (samples/collection.txt): unlocks the tier 2 part, then the tier 1 and
// tier 3 parts, refreshing the tier completion display after each, starts the completion reward, and prints
// the markers shown, the bones pulled (where the chest's bones and their quads are), the reward's steps and
// its stored flag.
namespace rt
{
struct Image;
}

// Adds the pilot's class to the image (called by the demo scripts' registration, after the game's).
void RegisterCollectionPilot(rt::Image* image);
