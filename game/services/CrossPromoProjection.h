// The cross-promotion drawer's own matrices: it draws after the scene, with no camera, so each matrix
// it hands to immediate drawing already maps to clip space. Drawer units: x from 0 at the left screen
// edge to width / scale at the right, y from 0 at the top to height / scale at the bottom.
#pragma once

#include <string>

#include "engine/scripting/api/math/Matrix4x4.h"

namespace promo
{
inline constexpr float kNear = 0.01f;
inline constexpr float kFar = 10.0f;
// The graphics APIs whose clip-space depth runs from 0 to 1 (named in the device's version text).
inline constexpr const char* kZeroToOneDepthApis[2] = {"Metal", "Direct3D"};

bool UsesZeroToOneDepth(const std::string& deviceVersion);
// The drawer-unit orthographic projection (near 0.01, far 10); for a 0-to-1 depth API its third row
// maps the same depths to 0..1 (m22 = -1 / (far - near), m23 = -near / (far - near)).
TorvoEngine::Matrix4x4 DrawerProjection(float screenWidth, float screenHeight, float scale,
                                        bool zeroToOneDepth);
// The projection narrowed to a pixel rectangle of the screen that becomes the viewport: geometry keeps
// its full-screen place and is cut at the rectangle's edges.
TorvoEngine::Matrix4x4 ClipProjection(float x, float y, float width, float height, float screenWidth,
                                      float screenHeight, const TorvoEngine::Matrix4x4& projection);
} // namespace promo
