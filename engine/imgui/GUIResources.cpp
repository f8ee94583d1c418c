/*
 * Computes the clip texture's pixels and the matrix that lays a clip rectangle over its inner
 * part.
 */
#include "engine/imgui/GUIResources.h"

void FillGUIClipTexturePixels(uint8_t (&pixels)[kGUIClipTextureSize * kGUIClipTextureSize])
{
    constexpr int32_t last = kGUIClipTextureSize - 1;
    for (int32_t y = 0; y < kGUIClipTextureSize; ++y)
    {
        for (int32_t x = 0; x < kGUIClipTextureSize; ++x)
        {
            const bool ring = x == 0 || y == 0 || x == last || y == last;
            pixels[y * kGUIClipTextureSize + x] = ring ? 0 : 255;
        }
    }
}

bool ComputeGUIClipTextureMatrix(const GUIClipRect& rect, Matrix4x4f& matrix)
{
    // Negated comparisons also catch NaN sizes from a broken style.
    if (!(rect.width > 0.0f) || !(rect.height > 0.0f))
        return false;
    // 0.875 is 14/16 and 0.0625 is 1/16, the ring's width. For x 100 and width 200, sx is 0.004375
    // and the offset -0.375, so 100 maps to 0.0625 and 300 to 0.9375.
    const float sx = 0.875f / rect.width;
    const float sy = 0.875f / rect.height;
    matrix.SetIdentity();
    matrix.Get(0, 0) = sx;
    matrix.Get(1, 1) = sy;
    matrix.Get(2, 2) = 0.0f;
    matrix.Get(0, 3) = 0.0625f - rect.x * sx;
    matrix.Get(1, 3) = 0.0625f - rect.y * sy;
    matrix.Get(2, 3) = 1.0f;
    return true;
}
