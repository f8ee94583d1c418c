#pragma once
// The native bodies of the script class `TorvoEngine.AnimationState`: enabling, weight, time, normalized
// time, speed, length and clip of a legacy state.
void RegisterAnimationStateBindings();
