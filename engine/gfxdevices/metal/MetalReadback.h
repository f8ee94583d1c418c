#pragma once
// Reading a region of a Metal target into an engine image: the region counts from the target's bottom row
// (the engine's convention), the Metal texture's rows run top first, so the region is read from rows
// H - y - height to H - y - 1 and stored with row H - y - 1 first.
#include <cstdint>

#include "platform/metal/Metal.h"

// Reads the region as RGBA 8-bit rows, width x 4 bytes each, bottom row first (BGRA targets are swapped to
// RGBA). False, with nothing written, for a region that reaches outside the texture or a texture that
// cannot be read back. The read waits for every command buffer committed before it.
bool ReadMetalRegionRGBA8(mtl::Texture& texture, int32_t x, int32_t y, int32_t width, int32_t height,
                          uint8_t* destination);
