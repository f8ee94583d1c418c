#pragma once
// Demo.LegacyProbe: a script on a game object with a legacy animation. At its start it plays the first
// state, queues two clones of the second behind it, cross-fades, rewinds and reads every state by index,
// the index past the last one included, printing what the script face answers; after 15 updates it
// prints which states still play, stops them all and plays the first again.
namespace rt
{
struct Image;
}

void RegisterLegacyProbe(rt::Image* image);
