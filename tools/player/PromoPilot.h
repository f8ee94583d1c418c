#pragma once
// The promo sample's pilot (samples/promo.txt): on the level-select screen it waits for the drawer the
// home scene's load made, hands the drawer's placement its content as the ads network would (the sample's
// document with its files' addresses put in front: TORVO_PROMO_URL, else the bundle's own folder through
// file://), shows the drawer by its button and drives it by touches: the tab opens it, a swipe turns the
// page, a tap on an icon opens the item's store page, a tap beside the panel closes it; each step prints
// a line (what the cache held before, the draws and viewports of a frame, the input locks). Then the
// document with a damaged style is handed over and the drawer's failure printed. In a window the pilot
// only hands the content over and shows the drawer: a person opens, swipes and taps.
namespace rt
{
struct Image;
}

void RegisterPromoPilot(rt::Image* image);
