#pragma once
// What the blit tests share: a 16 x 8 pattern in which every texel has its own colour and alpha, a
// point-sampled texture and render targets of its size on the current device, and an exact comparison
// of read-back texels that names the first few wrong ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math/Color.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/Object.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"

namespace texel_checks
{
constexpr int32_t kPatternWidth = 16, kPatternHeight = 8;

// The pattern in the texture's row order (bottom row first).
inline std::vector<ColorRGBA32> PatternTexels()
{
    std::vector<ColorRGBA32> texels;
    for (int32_t y = 0; y < kPatternHeight; ++y)
        for (int32_t x = 0; x < kPatternWidth; ++x)
            texels.emplace_back((uint8_t)(x * 16 + 7), (uint8_t)(y * 32 + 3),
                                (uint8_t)((x * 7 + y * 13) & 255), (uint8_t)(255 - x * 8 - y));
    return texels;
}

// A point-sampled, clamped texture holding the pattern, appended to `owned`.
inline Texture2D* MakePatternTexture(std::vector<Object*>& owned)
{
    Texture2D* texture = CreateObjectOfClass<Texture2D>();
    owned.push_back(texture);
    EXPECT_TRUE(texture->InitTexture(kPatternWidth, kPatternHeight, kTexFormatRGBA32));
    const std::vector<ColorRGBA32> texels = PatternTexels();
    EXPECT_TRUE(texture->SetPixels32(0, texels.data(), (int32_t)texels.size()));
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    texture->Apply(false, false);
    return texture;
}

// A created, point-sampled render texture of the pattern's size, appended to `owned`.
inline RenderTexture* MakePatternTarget(std::vector<Object*>& owned)
{
    RenderTexture* texture = CreateObjectOfClass<RenderTexture>();
    texture->SetWidth(kPatternWidth);
    texture->SetHeight(kPatternHeight);
    texture->SetFilterMode(0);
    EXPECT_TRUE(texture->Create());
    owned.push_back(texture);
    return texture;
}

// The target's texels in the texture's row order.
inline std::vector<ColorRGBA32> ReadTexels(RenderTexture& target)
{
    EXPECT_TRUE(RenderTexture::SetActive(&target));
    std::vector<ColorRGBA32> texels((size_t)kPatternWidth * kPatternHeight);
    EXPECT_TRUE(GetGfxDevice().ReadbackImage(0, 0, kPatternWidth, kPatternHeight,
                                             reinterpret_cast<uint8_t*>(texels.data())));
    RenderTexture::SetActive(nullptr);
    return texels;
}

inline void ExpectTexels(const std::vector<ColorRGBA32>& expected, const std::vector<ColorRGBA32>& actual,
                         const std::string& what)
{
    ASSERT_EQ(expected.size(), actual.size());
    int32_t wrong = 0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const ColorRGBA32& e = expected[i];
        const ColorRGBA32& a = actual[i];
        if ((e.r != a.r || e.g != a.g || e.b != a.b || e.a != a.a) && ++wrong <= 4)
            ADD_FAILURE() << what << ": texel (" << i % kPatternWidth << ", " << i / kPatternWidth << ") is ("
                          << (int)a.r << ", " << (int)a.g << ", " << (int)a.b << ", " << (int)a.a << "), not ("
                          << (int)e.r << ", " << (int)e.g << ", " << (int)e.b << ", " << (int)e.a << ")";
    }
    EXPECT_EQ(0, wrong) << what;
}
} // namespace texel_checks
