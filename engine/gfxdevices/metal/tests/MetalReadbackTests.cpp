// Reading a region of a Metal target into an engine image: rows counted from the bottom and stored bottom row
// first, BGRA targets swapped to RGBA, and a region outside the target refused.
#include "engine/gfxdevices/metal/MetalReadback.h"
#include "engine/gfxdevices/metal/tests/MetalDeviceTest.h"

#include <gtest/gtest.h>

#include <vector>

using namespace mtl;

class MetalReadbackTest : public test::MetalDeviceTest
{
};

TEST_F(MetalReadbackTest, ARegionIsReadBottomRowFirstAndOnlyInsideTheTarget)
{
    Ref<Device>& device = m_Device;
    for (uint32_t format : {uint32_t(kPixelFormatRGBA8Unorm), uint32_t(kPixelFormatBGRA8Unorm)})
    {
        Ref<TextureDescriptor> d = Ref<TextureDescriptor>::Adopt(new TextureDescriptor());
        d->setPixelFormat(format);
        d->setWidth(16);
        d->setHeight(480);
        d->setUsage(kTextureUsageRenderTarget | kTextureUsageShaderRead);
        Ref<Texture> target = Ref<Texture>::Adopt(device->newTextureWithDescriptor(d.Get()));
        ASSERT_TRUE(target);
        // Texture row r (top first) holds the bytes (r mod 256, r / 256, 7, 255) in memory order.
        std::vector<uint8_t> bytes(16 * 480 * 4);
        for (uint32_t r = 0; r < 480; ++r)
            for (uint32_t x = 0; x < 16; ++x)
            {
                uint8_t* p = &bytes[(r * 16 + x) * 4];
                p[0] = uint8_t(r & 0xFF);
                p[1] = uint8_t(r >> 8);
                p[2] = 7;
                p[3] = 255;
            }
        Region all;
        all.size = Size{16, 480, 1};
        target->replaceRegion(all, 0, bytes.data(), 16 * 4);
        std::vector<uint8_t> image(16 * 16 * 4, 0);
        ASSERT_TRUE(ReadMetalRegionRGBA8(*target, 0, 0, 16, 16, image.data())) << format;
        // (0, 0, 16, 16) is texture rows 464 to 479, row 479 first; BGRA bytes arrive as RGBA.
        const bool bgra = format == kPixelFormatBGRA8Unorm;
        auto expect = [&](size_t imageRow, uint32_t textureRow)
        {
            const uint8_t* p = &image[imageRow * 16 * 4];
            const uint8_t first = uint8_t(textureRow & 0xFF), third = 7;
            EXPECT_EQ(p[bgra ? 2 : 0], first) << format << " row " << imageRow;
            EXPECT_EQ(p[1], uint8_t(textureRow >> 8)) << format << " row " << imageRow;
            EXPECT_EQ(p[bgra ? 0 : 2], third) << format << " row " << imageRow;
        };
        expect(0, 479);
        expect(15, 464);
        // Outside the target: refused, the destination untouched.
        std::vector<uint8_t> untouched(16 * 16 * 4, 9);
        struct Case
        {
            int32_t x, y, w, h;
        };
        for (const Case& c : {Case{0, 470, 16, 16}, Case{-1, 0, 4, 4}, Case{8, 0, 9, 1}, Case{0, 0, 0, 1}})
        {
            EXPECT_FALSE(ReadMetalRegionRGBA8(*target, c.x, c.y, c.w, c.h, untouched.data()))
                << c.x << " " << c.y << " " << c.w << " " << c.h;
            EXPECT_EQ(untouched, std::vector<uint8_t>(16 * 16 * 4, 9));
        }
    }
}
