/*
 * Maps engine format numbers to Metal pixel format values through two switches, one for sampled
 * textures and one for render targets. The two numberings are separate: 4 is an 8-bit RGBA texture
 * in the first and a 16-bit packed colour target in the second. A result of 0 means no mapping.
 */
#include "engine/gfxdevices/metal/MetalFormats.h"

MetalTextureFormat MetalFormatForTextureFormat(int32_t f, bool srgb)
{
    // In the formats that add s, Metal's sRGB variant directly follows the linear one: format 4
    // gives 70, or 71 with srgb. The other cases ignore the flag.
    const uint32_t s = srgb ? 1u : 0u;
    switch (f)
    {
    case 1:
        return {1, 1};
    case 2:
        return {42, 13};
    case 13:
        return {42, 13};
    // These have no direct Metal counterpart here, so their data is converted to format 4 before
    // upload.
    case 3:
    case 5:
    case 8:
        return {70 + s, 4};
    case 4:
        return {70 + s, 4};
    case 6:
    case 20:
        return {125, f};
    case 7:
        return {40, 7};
    case 9:
        return {20, 9};
    case 14:
        return {80 + s, 14};
    case 15:
        return {25, 15};
    case 16:
        return {65, 16};
    case 17:
        return {115, 17};
    case 18:
        return {55, 18};
    case 19:
        return {105, 19};
    case 30:
        return {160 + s, 30};
    case 31:
        return {164 + s, 31};
    case 32:
        return {162 + s, 32};
    case 33:
        return {166 + s, 33};
    case 41:
        return {170, 41};
    case 42:
        return {172, 42};
    case 43:
        return {174, 43};
    case 44:
        return {176, 44};
    case 45:
        return {180 + s, 45};
    case 46:
        return {182 + s, 46};
    case 47:
        return {178 + s, 47};
    default:
        break;
    }
    if (f >= 48 && f <= 59)
    {
        // ASTC 4x4, 5x5, 6x6, 8x8, 10x10, 12x12, the RGB and RGBA forms alike.
        static const uint32_t kLdr[6] = {204, 206, 208, 212, 216, 218};
        static const uint32_t kSrgb[6] = {186, 188, 190, 194, 198, 200};
        // The two runs of six share block sizes: 50 and 56 both give index 2, the 6x6 block, hence
        // 208, or 190 with srgb.
        const int32_t block = (f - 48) % 6;
        return {srgb ? kSrgb[block] : kLdr[block], f};
    }
    return {0, f};
}

uint32_t MetalFormatForRenderTextureFormat(int32_t f, bool srgb)
{
    const uint32_t s = srgb ? 1u : 0u;
    switch (f)
    {
    case 0:
    case 20:
        return 80 + s;
    case 2:
        return 115;
    case 4:
        return 40;
    case 5:
        return 42;
    case 6:
        return 41;
    case 7:
        return 70 + s;
    case 8:
        return 90;
    case 9:
    case 22:
        return 92;
    case 11:
        return 125;
    case 12:
        return 105;
    case 13:
        return 65;
    case 14:
        return 55;
    case 15:
        return 25;
    case 16:
        return 10 + s;
    case 17:
        return 123;
    case 18:
        return 103;
    case 19:
        return 53;
    default:
        return 0;
    }
}
