#pragma once
// The rewarded video button's pilot (class Demo.VideoButtonPilot, placed on the game's pack screen by the
// GamePackVideoButton scenario). The network has no video first: the button stays hidden. Then it gets
// one: the button reveals itself (its colliders on, its icon shown) and its binding is pressed; the
// network ends the view completed, and the pilot prints what the view paid (balance, the amounts the
// reward presenter threw, the analytics event) and the cooldown that follows (the cooldown label shown,
// counting down); a second press while it
// cools down finds nothing to show and opens the unavailable dialog. Then a view that closes unwatched
// opens the failure dialog. Each step prints a "VideoButtonPilot:" line.
namespace rt
{
struct Image;
}

void RegisterVideoButtonPilot(rt::Image* image);
