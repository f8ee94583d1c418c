// The Metal texture cache over pixel buffers: a texture holds the buffer's pixels, a pass drawn into it
// shows in the buffer at its lock, and a write to the buffer reaches the texture at its unlock.
#include "platform/appkit/CoreVideo.h"
#include "platform/gles/EAGL.h"
#include "platform/metal/CVTextureCache.h"
#include "platform/metal/Metal.h"

#include <gtest/gtest.h>

#include <vector>

using namespace mtl;

namespace
{
TEST(CVMetalTextureCache, ATextureSharesItsPixelsWithItsBufferBothWays)
{
    if (!gles::IsAvailable())
        GTEST_SKIP() << "not on this machine: no EGL display: " << gles::LastError();
    AutoreleasePoolPush();
    {
        Ref<Device> device = Ref<Device>::Adopt(CreateSystemDefaultDevice());
        ASSERT_TRUE(device);
        Ref<CommandQueue> queue = Ref<CommandQueue>::Adopt(device->newCommandQueue());
        CVMetalTextureCache* cache = nullptr;
        ASSERT_EQ(CVMetalTextureCacheCreate(nullptr, nullptr, device.Get(), nullptr, &cache),
                  ak::kCVReturnSuccess);
        ak::CVPixelBuffer* buffer = nullptr;
        ASSERT_EQ(ak::CVPixelBufferCreate(nullptr, 4, 2, ak::kCVPixelFormatType_32BGRA, nullptr, &buffer),
                  ak::kCVReturnSuccess);
        // Pixel (1, 0) blue-ish in BGRA order.
        buffer->Bytes()[4] = 200;
        buffer->Bytes()[7] = 255;

        // Refusals: another format, another size, another plane.
        CVMetalTexture* texture = nullptr;
        EXPECT_EQ(CVMetalTextureCacheCreateTextureFromImage(nullptr, cache, buffer, nullptr,
                                                            kPixelFormatRGBA8Unorm, 4, 2, 0, &texture),
                  ak::kCVReturnInvalidPixelFormat);
        EXPECT_EQ(CVMetalTextureCacheCreateTextureFromImage(nullptr, cache, buffer, nullptr,
                                                            kPixelFormatBGRA8Unorm, 8, 2, 0, &texture),
                  ak::kCVReturnInvalidSize);
        EXPECT_EQ(CVMetalTextureCacheCreateTextureFromImage(nullptr, cache, buffer, nullptr,
                                                            kPixelFormatBGRA8Unorm, 4, 2, 1, &texture),
                  ak::kCVReturnInvalidArgument);
        EXPECT_EQ(texture, nullptr);

        ASSERT_EQ(CVMetalTextureCacheCreateTextureFromImage(nullptr, cache, buffer, nullptr,
                                                            kPixelFormatBGRA8Unorm, 4, 2, 0, &texture),
                  ak::kCVReturnSuccess);
        Texture* gpu = CVMetalTextureGetTexture(texture);
        ASSERT_NE(gpu, nullptr);
        std::vector<uint8_t> bytes(4 * 2 * 4);
        Region all{Origin{}, Size{4, 2, 1}};
        ASSERT_TRUE(gpu->getBytes(bytes.data(), 16, all, 0));
        EXPECT_EQ(bytes[4], 200);
        EXPECT_EQ(bytes[7], 255);

        // A pass clearing the texture to red shows in the buffer once it is locked.
        Ref<RenderPassDescriptor> pass = Ref<RenderPassDescriptor>::Adopt(new RenderPassDescriptor());
        pass->colorAttachment(0)->setTexture(gpu);
        pass->colorAttachment(0)->setLoadAction(kLoadActionClear);
        pass->colorAttachment(0)->setStoreAction(kStoreActionStore);
        pass->colorAttachment(0)->setClearColor(ClearColor{1, 0, 0, 1});
        CommandBuffer* commands = queue->commandBuffer();
        commands->renderCommandEncoderWithDescriptor(pass.Get())->endEncoding();
        commands->commit();
        ASSERT_EQ(buffer->LockBaseAddress(ak::kCVPixelBufferLock_ReadOnly), ak::kCVReturnSuccess);
        const uint8_t* base = buffer->BaseAddress();
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(base + 12, base + 16), (std::vector<uint8_t>{0, 0, 255, 255}));
        buffer->UnlockBaseAddress(ak::kCVPixelBufferLock_ReadOnly);

        // A write to the buffer reaches the texture at the unlock.
        buffer->LockBaseAddress(0);
        buffer->BaseAddress()[0] = 7;
        buffer->UnlockBaseAddress(0);
        ASSERT_TRUE(gpu->getBytes(bytes.data(), 16, all, 0));
        EXPECT_EQ(bytes[0], 7);
        EXPECT_EQ(bytes[2], 255); // the rest stays red

        // The texture keeps its buffer alive.
        EXPECT_EQ(buffer->RetainCount(), 2);
        ak::CFRelease(texture);
        EXPECT_EQ(buffer->RetainCount(), 1);
        ak::CFRelease(buffer);
        ak::CFRelease(cache);
    }
    AutoreleasePoolPop();
    FlushLayerThread();
}
} // namespace
