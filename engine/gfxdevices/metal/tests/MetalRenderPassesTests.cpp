// Render passes of the Metal device: a setup that differs only in its actions changes nothing, viewports
// follow the mip level and flip on flipped targets, the pass slice, the actions each attachment gets, the
// multisample choice between resolving and rendering straight into the single-sample texture, and the return
// to the back buffer.
#include "engine/gfxdevices/metal/MetalCaps.h"
#include "engine/gfxdevices/metal/MetalRenderPasses.h"
#include "engine/gfxdevices/metal/tests/MetalDeviceTest.h"

#include <gtest/gtest.h>

using namespace mtl;

namespace
{
class MetalRenderPassTest : public test::MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_Queue = Ref<CommandQueue>::Adopt(m_Device->newCommandQueue());
        MakeSurface(m_BackColor, kPixelFormatBGRA8Unorm, 8, 8, 1);
        m_BackColor.isBackBuffer = 1;
        MakeSurface(m_BackDepth, kPixelFormatDepth32Float, 8, 8, 1);
    }
    void TearDown() override
    {
        m_BackColor = RenderSurfaceMetal();
        m_BackDepth = RenderSurfaceMetal();
        m_Queue.Reset();
        MetalDeviceTest::TearDown();
    }
    Ref<Texture> MakeTexture(uint32_t format, uint32_t w, uint32_t h, uint32_t samples, uint32_t levels = 1)
    {
        Ref<TextureDescriptor> d = Ref<TextureDescriptor>::Adopt(new TextureDescriptor());
        d->setPixelFormat(format);
        d->setWidth(w);
        d->setHeight(h);
        d->setSampleCount(samples);
        d->setMipmapLevelCount(levels);
        d->setUsage(kTextureUsageRenderTarget | kTextureUsageShaderRead);
        return Ref<Texture>::Adopt(m_Device->newTextureWithDescriptor(d.Get()));
    }
    void MakeSurface(RenderSurfaceMetal& s, uint32_t format, int32_t w, int32_t h, int32_t samples,
                     uint32_t levels = 1)
    {
        s.width = w;
        s.height = h;
        s.samples = samples;
        s.dimension = 2;
        s.mainTexture = MakeTexture(format, uint32_t(w), uint32_t(h), uint32_t(samples), levels);
        if (samples > 1)
            s.auxTexture = MakeTexture(format, uint32_t(w), uint32_t(h), 1);
    }
    Ref<CommandQueue> m_Queue;
    RenderSurfaceMetal m_BackColor, m_BackDepth;
};
} // namespace

TEST_F(MetalRenderPassTest, SetupsViewportsAndSlices)
{
    MetalRenderPassState passes(&m_BackColor, &m_BackDepth);
    MetalCommandContext context;
    context.AcquireCommandBuffer(m_Queue.Get());
    EXPECT_EQ(passes.CurrentViewport().width, 8);

    // The same targets with other actions: nothing changes and no pass opens.
    RenderTargetSetup same = passes.Setup();
    same.colorLoadAction[0] = 1;
    same.depthStoreAction = 1;
    EXPECT_FALSE(passes.SetRenderTargets(context, same));
    EXPECT_EQ(passes.TargetChanges(), 0);
    EXPECT_FALSE(passes.InRenderPass());

    // Mip level 2 of a 256 x 256 target.
    RenderSurfaceMetal big;
    MakeSurface(big, kPixelFormatRGBA8Unorm, 256, 256, 1, 3);
    RenderTargetSetup level2;
    level2.color[0] = &big;
    level2.colorCount = 1;
    level2.mipLevel = 2;
    EXPECT_TRUE(passes.SetRenderTargets(context, level2));
    EXPECT_EQ(passes.CurrentViewport().width, 64);
    EXPECT_EQ(passes.CurrentScissor().height, 64);

    // Slices: a cube face past 5 renders to 5, an array slice to itself.
    struct Case
    {
        int32_t dimension, face, slice;
        uint32_t expected;
    };
    for (const Case& c : {Case{4, 7, 0, 5}, Case{4, -1, 0, 0}, Case{5, -1, 3, 3}, Case{3, 2, -4, 0}})
    {
        big.dimension = c.dimension;
        RenderTargetSetup s = level2;
        s.cubemapFace = c.face;
        s.depthSlice = c.slice;
        s.mipLevel = 0;
        passes.SetRenderTargets(context, s);
        EXPECT_EQ(passes.PassSlice(), c.expected) << c.dimension << " " << c.face << " " << c.slice;
    }
    big.dimension = 2;

    // A flipped target of height 200 flips the viewport.
    RenderSurfaceMetal flipped;
    MakeSurface(flipped, kPixelFormatRGBA8Unorm, 100, 200, 1);
    flipped.flipped = true;
    RenderTargetSetup f;
    f.color[0] = &flipped;
    f.colorCount = 1;
    passes.SetRenderTargets(context, f);
    passes.SetViewport(context, MetalRect{0, 0, 100, 50});
    EXPECT_EQ(passes.CurrentViewport().y, 150);
    EXPECT_EQ(passes.CurrentViewport().height, 50);
    context.CommitCommandBuffer(true);
}

TEST_F(MetalRenderPassTest, AttachmentsTakeTheAskedActionsAndMultisampleChoices)
{
    MetalRenderPassState passes(&m_BackColor, &m_BackDepth);
    MetalCommandContext context;
    context.AcquireCommandBuffer(m_Queue.Get());
    const float red[4] = {1, 0, 0, 1};

    // The back buffer with pending "don't care" colour and "clear" depth; flags clear the colour anyway.
    RenderTargetSetup back = passes.Setup();
    back.colorLoadAction[0] = 2;
    back.depthLoadAction = 1;
    back.colorStoreAction[0] = 1;
    passes.SetRenderTargets(context, back); // the same targets: the actions stay those of the setup now held
    passes.BeginRenderPass(context, 0, red, 1.0f, 0);
    ASSERT_TRUE(passes.InRenderPass());
    RenderPassDescriptor* desc = context.GetPassDescriptor();
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->colorAttachment(0)->loadAction,
              uint32_t(kLoadActionLoad)); // the held setup asked to load
    EXPECT_EQ(desc->colorAttachment(0)->storeAction, uint32_t(kStoreActionStore));
    EXPECT_EQ(desc->depthAttachment()->loadAction, uint32_t(kLoadActionLoad));
    passes.EndRenderPass(context);
    EXPECT_FALSE(passes.InRenderPass());

    struct Case
    {
        const char* name;
        bool singleSample;
        bool resolves;     // resolves into the single-sample texture
        uint8_t store;     // the setup's store action (1: the contents are not needed afterwards)
        uint32_t expected; // the attachment's store action
    };
    const uint32_t samples = m_Device->supportsTextureSampleCount(4) ? 4 : 2;
    // A camera's frame spans several passes of its target: the samples are kept unless not needed.
    for (const Case& c : {Case{"resolving", false, true, 0, kStoreActionStoreAndMultisampleResolve},
                          Case{"resolving, samples not needed", false, true, 1, kStoreActionMultisampleResolve},
                          Case{"single-sample flag", true, false, 0, kStoreActionStore}})
    {
        RenderSurfaceMetal msaa;
        MakeSurface(msaa, kPixelFormatRGBA8Unorm, 4, 4, int32_t(samples));
        if (c.singleSample)
            msaa.metalFlags |= 4;
        RenderTargetSetup s;
        s.color[0] = &msaa;
        s.colorCount = 1;
        s.colorLoadAction[0] = 1; // clear
        s.colorStoreAction[0] = c.store;
        passes.SetRenderTargets(context, s);
        passes.BeginRenderPassIfNeeded(context);
        desc = context.GetPassDescriptor();
        ASSERT_NE(desc, nullptr) << c.name;
        EXPECT_EQ(desc->colorAttachment(0)->loadAction, uint32_t(kLoadActionClear)) << c.name;
        EXPECT_EQ(desc->colorAttachment(0)->texture.Get(),
                  c.singleSample ? msaa.auxTexture.Get() : msaa.mainTexture.Get())
            << c.name;
        EXPECT_EQ(desc->colorAttachment(0)->resolveTexture.Get() == msaa.auxTexture.Get(), c.resolves)
            << c.name;
        EXPECT_EQ(desc->colorAttachment(0)->storeAction, c.expected) << c.name;
        passes.EndRenderPass(context);
        // Back on the back buffer.
        EXPECT_EQ(passes.Setup().color[0], &m_BackColor) << c.name;
        EXPECT_EQ(passes.CurrentViewport().width, 8) << c.name;
    }
    context.CommitCommandBuffer(true);
}

// Eight colour targets become eight colour attachments.
TEST_F(MetalRenderPassTest, EveryColourTargetOfTheSetupIsAnAttachment)
{
    MetalRenderPassState passes(&m_BackColor, &m_BackDepth);
    MetalCommandContext context;
    context.AcquireCommandBuffer(m_Queue.Get());
    RenderSurfaceMetal targets[kMaxColorRenderTargets];
    RenderTargetSetup s;
    for (int32_t i = 0; i < kMaxColorRenderTargets; ++i)
    {
        MakeSurface(targets[i], kPixelFormatRGBA8Unorm, 4, 4, 1);
        s.color[i] = &targets[i];
        s.colorLoadAction[i] = 1;
    }
    s.colorCount = kMaxColorRenderTargets;
    passes.SetRenderTargets(context, s);
    passes.BeginRenderPassIfNeeded(context);
    RenderPassDescriptor* desc = context.GetPassDescriptor();
    ASSERT_NE(desc, nullptr);
    for (uint32_t i = 0; i < uint32_t(kMaxColorRenderTargets); ++i)
    {
        ASSERT_NE(desc->colorAttachment(i), nullptr) << i;
        EXPECT_EQ(desc->colorAttachment(i)->texture.Get(), targets[i].mainTexture.Get()) << i;
        EXPECT_EQ(desc->colorAttachment(i)->loadAction, uint32_t(kLoadActionClear)) << i;
    }
    passes.EndRenderPass(context);
    context.CommitCommandBuffer(true);
}

// A multisampled depth target under the single-sample flag renders into separate single-sample textures,
// made once on its first such pass; multisampled depth is never stored past its pass.
TEST_F(MetalRenderPassTest, MultisampledDepthUnderTheSingleSampleFlagTakesItsSeparateTextures)
{
    MetalRenderPassState passes(&m_BackColor, &m_BackDepth);
    struct Maker
    {
        Ref<Texture> made;
        int calls = 0;
    } maker;
    maker.made = MakeTexture(kPixelFormatDepth32Float, 4, 4, 1);
    passes.SetSeparateDepthMaker(
        [](void* owner, RenderSurfaceMetal& surface)
        {
            auto* m = static_cast<Maker*>(owner);
            ++m->calls;
            surface.sampleDepthTexture = m->made;
        },
        &maker);
    MetalCommandContext context;
    context.AcquireCommandBuffer(m_Queue.Get());
    const uint32_t samples = m_Device->supportsTextureSampleCount(4) ? 4 : 2;
    RenderSurfaceMetal color, depth;
    MakeSurface(color, kPixelFormatRGBA8Unorm, 4, 4, int32_t(samples));
    color.metalFlags |= 4;
    depth.width = depth.height = 4;
    depth.samples = int32_t(samples);
    depth.dimension = 2;
    depth.depthFormatKind = 1;
    depth.mainTexture = MakeTexture(kPixelFormatDepth32Float, 4, 4, samples);
    RenderTargetSetup s;
    s.color[0] = &color;
    s.colorCount = 1;
    s.depth = &depth;
    const struct
    {
        const char* what;
        bool singleSample;
    } cases[] = {{"multisampled", false}, {"single-sample flag", true}, {"again", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        depth.metalFlags = c.singleSample ? 4 : 0;
        color.metalFlags = c.singleSample ? 4 : 0;
        passes.SetRenderTargets(context, s);
        passes.BeginRenderPassIfNeeded(context);
        RenderPassDescriptor* desc = context.GetPassDescriptor();
        ASSERT_NE(desc, nullptr);
        EXPECT_EQ(desc->depthAttachment()->texture.Get(),
                  c.singleSample ? depth.sampleDepthTexture.Get() : depth.mainTexture.Get());
        EXPECT_EQ(desc->depthAttachment()->storeAction, uint32_t(kStoreActionDontCare));
        passes.EndRenderPass(context);
    }
    EXPECT_EQ(maker.calls, 1) << "made on the first single-sample pass only";
    ASSERT_TRUE(depth.sampleDepthTexture);
    EXPECT_EQ(depth.sampleDepthTexture->sampleCount(), 1u);
    context.CommitCommandBuffer(true);
}
