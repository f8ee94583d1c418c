// The final blit: the source texture over the whole target, top row at the top, a pipeline per target pixel
// format, and a pass without a source that leaves the "don't care" target as it was loaded.
#include "engine/gfxdevices/metal/MetalCaps.h"
#include "engine/gfxdevices/metal/MetalFinalBlit.h"
#include "engine/gfxdevices/metal/tests/MetalDeviceTest.h"

#include <gtest/gtest.h>

#include <vector>

using namespace mtl;

class MetalFinalBlitTest : public test::MetalDeviceTest
{
};

TEST_F(MetalFinalBlitTest, TheSourceCoversTheTargetTopRowFirst)
{
    Ref<Device>& device = m_Device;
    Ref<CommandQueue> queue = Ref<CommandQueue>::Adopt(device->newCommandQueue());
    auto texture = [&](uint32_t format, uint32_t w, uint32_t h)
    {
        Ref<TextureDescriptor> d = Ref<TextureDescriptor>::Adopt(new TextureDescriptor());
        d->setPixelFormat(format);
        d->setWidth(w);
        d->setHeight(h);
        d->setUsage(kTextureUsageRenderTarget | kTextureUsageShaderRead);
        return Ref<Texture>::Adopt(device->newTextureWithDescriptor(d.Get()));
    };
    // Source texels: red, green (top row); blue, white (bottom row).
    Ref<Texture> source = texture(kPixelFormatRGBA8Unorm, 2, 2);
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    Region all;
    all.size = Size{2, 2, 1};
    source->replaceRegion(all, 0, texels, 8);
    {
        MetalFinalBlit blit(device.Get());
        Ref<Texture> drawable = texture(kPixelFormatBGRA8Unorm, 4, 4);
        ASSERT_TRUE(blit.Prepare(drawable.Get()));
        ASSERT_NE(blit.GetPipelineState(), nullptr);
        EXPECT_TRUE(blit.Prepare(drawable.Get()));
        EXPECT_EQ(blit.PipelinesBuilt(), 1); // the same format keeps its pipeline
        CommandBuffer* buffer = queue->commandBuffer();
        blit.Draw(buffer, source.Get());
        buffer->commit();
        buffer->waitUntilCompleted();
        std::vector<uint8_t> bgra(4 * 4 * 4);
        Region region;
        region.size = Size{4, 4, 1};
        ASSERT_TRUE(drawable->getBytes(bgra.data(), 16, region, 0));
        auto pixel = [&](uint32_t x, uint32_t y)
        {
            const uint8_t* p = &bgra[(y * 4 + x) * 4];
            return std::vector<uint8_t>{p[2], p[1], p[0], p[3]}; // as RGBA
        };
        EXPECT_EQ(pixel(0, 0), (std::vector<uint8_t>{255, 0, 0, 255}));
        EXPECT_EQ(pixel(3, 0), (std::vector<uint8_t>{0, 255, 0, 255}));
        EXPECT_EQ(pixel(0, 3), (std::vector<uint8_t>{0, 0, 255, 255}));
        EXPECT_EQ(pixel(3, 3), (std::vector<uint8_t>{255, 255, 255, 255}));

        // A target of another format gets a pipeline of its own; without a source nothing is drawn.
        Ref<Texture> other = texture(kPixelFormatRGBA8Unorm, 2, 2);
        ASSERT_TRUE(blit.Prepare(other.Get()));
        EXPECT_EQ(blit.PipelinesBuilt(), 2);
        buffer = queue->commandBuffer();
        blit.Draw(buffer, nullptr);
        buffer->commit();
        buffer->waitUntilCompleted();
        uint8_t left[4];
        Region one;
        one.size = Size{1, 1, 1};
        ASSERT_TRUE(other->getBytes(left, 4, one, 0));
        EXPECT_EQ(std::vector<uint8_t>(left, left + 4), std::vector<uint8_t>(kPoisonRGBA, kPoisonRGBA + 4));
    }
    queue.Reset();
}
