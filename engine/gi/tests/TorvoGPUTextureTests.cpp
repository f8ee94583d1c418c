// The GI output texture objects: what an updater carries, a texture's release taking its updater along
// exactly once (counted in the kit allocator), the type test, and the atlas rectangle check that keeps the
// solver's writes inside the atlas image.
#include <gtest/gtest.h>

#include <vector>

#include "engine/gi/TorvoGPUTexture.h"

TEST(TorvoGPUTexture, TheTextureOwnsItsUpdaterAndReleasesItOnce)
{
    Geo::ScopedCountingAllocator counted;
    EXPECT_EQ(gi::CreateTorvoGPUTexture(nullptr), nullptr);
    EXPECT_EQ(counted.Live(), 0);

    int texel = 0;
    gi::TorvoGPUTextureUpdater* updater = gi::CreateTorvoGPUTextureUpdater(3, 64, &texel, 2, 1, 1, 5, 1);
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(updater->GetDestination(), &texel);
    EXPECT_EQ(updater->GetRowPitch(), 64);
    EXPECT_EQ(updater->GetWidth(), 2);
    EXPECT_EQ(updater->GetHeight(), 1);
    EXPECT_EQ(updater->GetColourSpace(), 1);
    EXPECT_EQ(updater->GetFormatCode(), 5);
    EXPECT_EQ(updater->GetOutputKind(), 1);
    EXPECT_EQ(updater->GetPendingUploadCount(), 0);
    EXPECT_TRUE(updater->IsReady());
    EXPECT_TRUE(updater->IsOfType(3));
    EXPECT_FALSE(updater->IsOfType(0));
    EXPECT_FALSE(updater->IsOfType(4));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(updater) % 8, 0u);

    gi::TorvoGPUTexture* texture = gi::CreateTorvoGPUTexture(updater);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetUpdater(), updater);
    EXPECT_EQ(counted.Live(), 2);
    texture->Release();
    EXPECT_EQ(counted.Live(), 0) << "the texture and its updater are both freed, each once";
}

TEST(TorvoGPUTexture, AnAtlasTexturePointsAtItsRectangleOnlyWhenTheRectangleFits)
{
    Geo::ScopedCountingAllocator counted;
    std::vector<uint8_t> image(16 * 8 * 4);
    struct Case
    {
        int32_t x, y, width, height;
        bool fits;
    };
    const Case cases[] = {
        {0, 0, 16, 8, true},     // the whole atlas
        {3, 2, 2, 1, true},      // inside
        {14, 7, 2, 1, true},     // touching the far corner
        {15, 0, 2, 1, false},    // one texel past the right edge
        {0, 7, 1, 2, false},     // one row past the bottom
        {-1, 0, 1, 1, false},    // negative offset
        {0, 0, 0, 1, false},     // empty
        {INT32_MAX, 0, 1, 1, false}, // offset + size overflows 32 bits
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
        gi::AtlasOutputRect rect{image.data(), 16, 8, c.x, c.y, c.width, c.height};
        EXPECT_EQ(gi::AtlasOutputRectFits(rect), c.fits);
        gi::TorvoGPUTexture* texture = gi::CreateAtlasOutputTexture(rect, 0, gi::kOutputKindIrradiance);
        ASSERT_EQ(texture != nullptr, c.fits);
        if (!texture)
        {
            EXPECT_EQ(counted.Live(), 0) << "nothing is left behind for a refused rectangle";
            continue;
        }
        auto* updater = static_cast<gi::TorvoGPUTextureUpdater*>(texture->GetUpdater());
        EXPECT_TRUE(updater->IsOfType(gi::kTorvoUpdaterType));
        EXPECT_EQ(updater->GetFormatCode(), gi::kTorvoOutputFormatCode);
        EXPECT_EQ(updater->GetRowPitch(), 64);
        EXPECT_EQ(updater->GetDestination(), image.data() + c.y * 64 + c.x * 4);
        EXPECT_EQ(updater->GetWidth(), c.width);
        EXPECT_EQ(updater->GetHeight(), c.height);
        texture->Release();
        EXPECT_EQ(counted.Live(), 0);
    }
    gi::AtlasOutputRect noImage{nullptr, 16, 8, 0, 0, 1, 1};
    EXPECT_FALSE(gi::AtlasOutputRectFits(noImage));
}
