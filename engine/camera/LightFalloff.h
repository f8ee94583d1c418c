#pragma once
// The falloff curves that weigh point and spot lights on the CPU, and the importance bias of a light's
// render mode.
#include <cstdint>

// x is the squared distance over the squared range: 1 / (1 + 25x), fading linearly to 0 from
// x = 0.64000005 to x = 1, and 0 beyond.
float LightAttenuation(float x);
// Per lane 1 / (1 + 25 / range^2 * distance^2), without fade or cut-off.
void FourLightAttenuation(const float squaredDistances[4], const float squaredRanges[4], float out[4]);
// 0 for render mode 0, +1000 for 1 (important), -1000 for 2 (not important); 0 for anything else.
float GetLightRenderModeBias(int32_t renderMode);
