#pragma once
// Copies the curves of one clip between two times into another, optionally closed into a loop; the
// legacy animation component adds clips made this way.
class AnimationClip;

// Appends to the destination's rotation, Euler, position, scale and float curves the parts of the
// source's curves between a and b (in either order), each shifted to start at the earlier time. Object
// reference curves, events and muscle data are not copied.
void CopyClipRange(AnimationClip& source, AnimationClip& destination, bool addLoopFrame, float a, float b);
