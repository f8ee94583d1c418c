/*
 * Shifts 1 by a channel's index to give one bit per channel, so masks combine with | and compare
 * directly with a mesh's available channels.
 */
#pragma once
// Channel mask bits the mesh data tests share.
#include <cstdint>

#include "engine/gfx/GfxDeviceTypes.h"

inline constexpr uint32_t kPos = 1u << kShaderChannelVertex;
inline constexpr uint32_t kNormal = 1u << kShaderChannelNormal;
inline constexpr uint32_t kColor = 1u << kShaderChannelColor;
inline constexpr uint32_t kUV0 = 1u << kShaderChannelTexCoord0;
inline constexpr uint32_t kUV1 = 1u << kShaderChannelTexCoord1;
inline constexpr uint32_t kTangent = 1u << kShaderChannelTangent;
