#pragma once
// The pieces of the GUI's shared drawing resources that need no device: the pixels of the clip texture
// and the transform that maps GUI positions into it so that the current clip rectangle covers exactly its
// inner 14 x 14 pixels and everything outside samples its zero ring.
#include "engine/core/math/Matrix4x4.h"
#include "engine/imgui/GUIClip.h"

#include <cstdint>

constexpr int32_t kGUIClipTextureSize = 16;
constexpr const char* kGUIClipTextureName = "TorvoGUIClip";
constexpr const char* kGUIClipTextureProperty = "_GUIClipTexture";

// One 8-bit channel, row by row: 255 inside, 0 on the outermost ring.
void FillGUIClipTexturePixels(uint8_t (&pixels)[kGUIClipTextureSize * kGUIClipTextureSize]);

// The clip-texture transform for clip rectangle `rect`: (x, y) maps to
// (0.875 / width * (x - rect.x) + 0.0625, 0.875 / height * (y - rect.y) + 0.0625). An empty rectangle
// (width or height 0 or less) has no finite transform: the answer is false and nothing may be drawn,
// since its infinite scale times a zero offset would make NaN coordinates instead of the zero ring.
bool ComputeGUIClipTextureMatrix(const GUIClipRect& rect, Matrix4x4f& matrix);
