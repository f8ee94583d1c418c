#pragma once
// The Metal pixel formats of the engine's texture formats and render-texture formats.
#include <cstdint>

struct MetalTextureFormat
{
    uint32_t pixelFormat; // 0: the format has no Metal form
    int32_t
        uploadAs; // the engine format the data is converted to before upload (the format itself when as is)
};

// An engine texture format (sRGB taking the sRGB variant where one exists).
MetalTextureFormat MetalFormatForTextureFormat(int32_t engineFormat, bool srgb);
// An engine render-texture format for colour surfaces; 0 for the formats without one (1, 3, 10, 21).
uint32_t MetalFormatForRenderTextureFormat(int32_t renderTextureFormat, bool srgb);
// Depth surfaces: Depth32Float for depth format kinds 1 and 2, and a separate Stencil8 texture for kind 2.
constexpr uint32_t kMetalDepthPixelFormat = 252;
constexpr uint32_t kMetalStencilPixelFormat = 253;
