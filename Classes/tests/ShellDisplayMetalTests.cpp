// The shell's Metal display surfaces on the headless back end over the Metal layer: the rebuild makes the
// buffers a request needs (the engine draws straight into each frame's drawable without a rendering size of
// its own, into an off-screen target with one), the frame start takes a drawable and the frame end drops it,
// and present copies an off-screen target over the drawable and shows it on the layer.
#include <gtest/gtest.h>

#include <memory>

#include "Classes/OSVersion.h"
#include "Classes/PlayerEntryPoints.h"
#include "Classes/Torvo/DisplayManager.h"
#include "Classes/Torvo/DisplaySurfaceGLES.h"
#include "Classes/Torvo/DisplaySurfaceMTL.h"
#include "Classes/TorvoAppController.h"
#include "Classes/TorvoView.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfxdevices/metal/GfxDeviceMetal.h"
#include "engine/gfxdevices/metal/MetalCaps.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/gles/EAGL.h"
#include "platform/metal/Metal.h"

namespace
{
class ShellDisplayMetalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!gles::IsAvailable())
            GTEST_SKIP() << "not on this machine: no EGL display: " << gles::LastError();
        m_Opened = true;
        ak::Application::Shared().ResetForTests();
        ak::NotificationCenter::Default().RemoveAllObservers();
        ak::InstallBackend(std::make_unique<ak::HeadlessBackend>());
        ResetTorvoAppControllerForTests();
        mtl::InstallMetalFramework();
        ASSERT_TRUE(InitMetalClasses());
        mtl::AutoreleasePoolPush();
        SetPreferredGraphicsAPIOverride(16);
        m_SavedOS = GetOSVersionFlags();
        SetOSVersionFlagsForTests(ComputeOSVersionFlags("10.3"));
        controller = std::make_shared<TorvoAppController>();
        controller->selectRenderingAPI();
        ASSERT_EQ(TorvoSelectedRenderingAPI(), apiMetal);
        TorvoRenderingView::InitializeForAPI(apiMetal);
        window = std::make_shared<ak::Window>(ak::Rect{ak::Point{}, ak::Size{160, 90}});
        view = std::make_shared<TorvoView>(ak::Rect{ak::Point{}, ak::Size{160, 90}}, 1.0);
        window->AddSubview(view);
        connection = std::make_unique<DisplayConnection>(ak::Screen::Main());
        connection->createWithWindowAndView(window, view);
        connection->initRendering();
    }
    void TearDown() override
    {
        if (!m_Opened)
            return;
        connection.reset();
        view.reset();
        window.reset();
        controller.reset();
        DisplayManager::Destroy();
        SetPreferredGraphicsAPIOverride(0);
        SetOSVersionFlagsForTests(m_SavedOS);
        ResetTorvoAppControllerForTests();
        mtl::AutoreleasePoolPop();
        mtl::FlushLayerThread();
        ak::UninstallAllFrameworks();
        TorvoRenderingView::InitializeForAPI(apiOpenGLES3);
        ak::Application::Shared().ResetForTests();
        ak::NotificationCenter::Default().RemoveAllObservers();
        ak::RemoveBackend();
    }

    bool m_Opened = false;
    OSVersionFlags m_SavedOS;
    std::shared_ptr<TorvoAppController> controller;
    std::shared_ptr<ak::Window> window;
    std::shared_ptr<TorvoView> view;
    std::unique_ptr<DisplayConnection> connection;
};

TEST_F(ShellDisplayMetalTest, TheEngineDrawsIntoTheDrawableOrATargetThatPresentCopiesOverIt)
{
    TorvoDisplaySurfaceMTL* s = connection->surfaceMTL();
    ASSERT_NE(s->device, nullptr);
    ASSERT_TRUE(s->commandQueue);
    RenderingSurfaceParams p;
    connection->recreateSurface(p);
    const SurfaceRebuildSteps steps = connection->lastRebuildSteps();
    EXPECT_TRUE(steps.system && steps.target && steps.depth && steps.engine);
    ASSERT_TRUE(s->metalLayer);
    EXPECT_EQ(s->metalLayer->pixelFormat(), uint32_t(mtl::kPixelFormatBGRA8Unorm));
    EXPECT_FALSE(s->targetColorRT) << "a target of the system's size";
    ASSERT_TRUE(s->depthRB);
    EXPECT_EQ(s->depthRB->width(), 160u);
    EXPECT_EQ(s->stencilRB.Get(), s->depthRB.Get());
    EXPECT_NE(s->engineColorBuffer, nullptr);
    EXPECT_NE(s->engineDepthBuffer, nullptr);

    // A frame: the drawable's texture is what the engine draws into; the frame end lets it go.
    BeginFrameMTL(s);
    ASSERT_TRUE(s->drawable);
    EXPECT_EQ(EngineColorTextureMTL(s), s->drawable->texture());
    EXPECT_EQ(EngineColorTextureMTL(s)->height(), 90u);
    EndFrameMTL(s);
    EXPECT_FALSE(s->drawable);
    EXPECT_EQ(EngineColorTextureMTL(s), nullptr);

    // A rendering size of its own: the engine draws into the target, which present copies over the
    // drawable before showing it.
    p.renderWidth = 80;
    p.renderHeight = 45;
    connection->recreateSurface(p);
    EXPECT_TRUE(connection->lastRebuildSteps().target);
    ASSERT_TRUE(s->targetColorRT);
    EXPECT_EQ(s->targetColorRT->width(), 80u);
    EXPECT_EQ(s->targetColorRT->label(), "targetColorRT");
    EXPECT_EQ(s->depthRB->width(), 80u);
    BeginFrameMTL(s);
    EXPECT_EQ(EngineColorTextureMTL(s), s->targetColorRT.Get());
    mtl::CommandBuffer* buffer = s->commandQueue->commandBuffer();
    {
        // The target red: the drawable shows red after present.
        mtl::Ref<mtl::RenderPassDescriptor> pass =
            mtl::Ref<mtl::RenderPassDescriptor>::Adopt(new mtl::RenderPassDescriptor());
        pass->colorAttachment(0)->setTexture(s->targetColorRT.Get());
        pass->colorAttachment(0)->setLoadAction(mtl::kLoadActionClear);
        pass->colorAttachment(0)->setClearColor(mtl::ClearColor{1, 0, 0, 1});
        pass->colorAttachment(0)->setStoreAction(mtl::kStoreActionStore);
        buffer->renderCommandEncoderWithDescriptor(pass.Get())->endEncoding();
    }
    PreparePresentMTL(s, buffer);
    PresentSurfaceMTL(s, buffer);
    EndFrameMTL(s);
    buffer->commit();
    mtl::FlushLayerThread();
    EXPECT_EQ(s->metalLayer->presentedCount(), 1u);
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(s->metalLayer->ReadPresentedPixels(rgba, w, h));
    ASSERT_EQ(w, 160u);
    EXPECT_EQ(rgba[(45 * 160 + 80) * 4 + 0], 255);
    EXPECT_EQ(rgba[(45 * 160 + 80) * 4 + 1], 0);

    // sRGB: the layer and the target take the sRGB format.
    p.srgb = 1;
    connection->recreateSurface(p);
    EXPECT_EQ(s->metalLayer->pixelFormat(), uint32_t(mtl::kPixelFormatBGRA8Unorm_sRGB));
}

TEST_F(ShellDisplayMetalTest, TheMetalDeviceDrawsIntoTheMainDisplaysDrawableAndPresentsIt)
{
    // The main display of the manager on the game view; the device takes its textures and queue.
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    ASSERT_NE(main, nullptr);
    main->createWithWindowAndView(window, view);
    main->initRendering();
    main->recreateSurface(RenderingSurfaceParams());
    TorvoDisplaySurfaceMTL* s = main->surfaceMTL();
    ASSERT_TRUE(s->metalLayer);
    InstallShellDeviceOptionsMetal();
    InitMetalCaps(GetGraphicsCaps(), *s->device);
    {
        auto device = std::make_unique<GfxDeviceMetal>(s->device);
        device->BeginFrame();
        ASSERT_TRUE(s->drawable) << "the frame start took no drawable";
        auto* color = static_cast<RenderSurfaceMetal*>(device->GetBackBufferColorSurface());
        EXPECT_EQ(color->mainTexture.Get(), s->drawable->texture());
        EXPECT_EQ(device->BackBufferWidth(), 160);
        const float green[4] = {0, 1, 0, 1};
        device->Clear(kGfxClearAll, green, 1.0f, 0);
        device->EndFrame();
        device->PresentFrame();
        EXPECT_FALSE(s->drawable) << "the frame end kept the drawable";
        mtl::FlushLayerThread();
        EXPECT_EQ(s->metalLayer->presentedCount(), 1u);
        std::vector<uint8_t> rgba;
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(s->metalLayer->ReadPresentedPixels(rgba, w, h));
        EXPECT_EQ(rgba[(45 * 160 + 80) * 4 + 1], 255);
        EXPECT_EQ(rgba[(45 * 160 + 80) * 4 + 0], 0);
    }
    SetGfxDeviceMetalOptions(GfxDeviceMetalOptions());
}

namespace
{
// A back end whose layers present into offscreen surfaces of their own size, as a window would show them.
class OffscreenWindowBackend : public ak::HeadlessBackend
{
public:
    bool PresentsOffscreen(const ak::Layer&) const override { return true; }
};
} // namespace

// What the Metal layer presents is shown on the view's layer, as the OpenGL ES display shows its
// renderbuffer: the window's surface takes each presented drawable.
TEST_F(ShellDisplayMetalTest, PresentedDrawablesAreShownOnTheViewsWindowSurface)
{
    ak::InstallBackend(std::make_unique<OffscreenWindowBackend>());
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    ASSERT_NE(main, nullptr);
    main->createWithWindowAndView(window, view);
    main->initRendering();
    main->recreateSurface(RenderingSurfaceParams());
    TorvoDisplaySurfaceMTL* s = main->surfaceMTL();
    ASSERT_TRUE(s->metalLayer);
    ASSERT_NE(s->layer, nullptr);
    InstallShellDeviceOptionsMetal();
    InitMetalCaps(GetGraphicsCaps(), *s->device);
    {
        auto device = std::make_unique<GfxDeviceMetal>(s->device);
        const float colours[2][4] = {{0, 1, 0, 1}, {0, 0, 1, 1}};
        for (int32_t frame = 0; frame < 2; ++frame)
        {
            device->BeginFrame();
            device->Clear(kGfxClearAll, colours[frame], 1.0f, 0);
            device->EndFrame();
            device->PresentFrame();
            mtl::FlushLayerThread();
            EXPECT_EQ(gles::SurfacePresentCount(s->layer), uint64_t(frame + 1)) << "frame " << frame;
            std::vector<uint8_t> rgba;
            uint32_t w = 0, h = 0;
            bool read = false;
            mtl::RunOnLayerThreadForTests([&] { read = gles::ReadPresentedPixels(s->layer, rgba, w, h); });
            ASSERT_TRUE(read) << "frame " << frame << ": nothing was shown on the view's layer";
            ASSERT_GT(w, 0u);
            const uint8_t* centre = rgba.data() + (size_t(h / 2) * w + w / 2) * 4;
            EXPECT_EQ(centre[1], frame == 0 ? 255 : 0) << "frame " << frame;
            EXPECT_EQ(centre[2], frame == 0 ? 0 : 255) << "frame " << frame;
        }
        // A drawable whose first row (the top one) is red and the rest black: the window's top row is red,
        // its bottom row black (the window's rows read bottom first).
        device->BeginFrame();
        ASSERT_TRUE(s->drawable);
        mtl::Texture* texture = s->drawable->texture();
        const uint32_t tw = texture->width(), th = texture->height();
        std::vector<uint8_t> pattern(size_t(tw) * th * 4, 0);
        for (uint32_t x = 0; x < tw; ++x)
        {
            pattern[x * 4 + 2] = 255; // BGRA bytes: red
            pattern[x * 4 + 3] = 255;
        }
        for (uint32_t i = tw; i < tw * th; ++i)
            pattern[size_t(i) * 4 + 3] = 255;
        mtl::Region all;
        all.size = mtl::Size{tw, th, 1};
        texture->replaceRegion(all, 0, pattern.data(), size_t(tw) * 4);
        device->EndFrame();
        device->PresentFrame();
        mtl::FlushLayerThread();
        std::vector<uint8_t> rgba;
        uint32_t w = 0, h = 0;
        bool read = false;
        mtl::RunOnLayerThreadForTests([&] { read = gles::ReadPresentedPixels(s->layer, rgba, w, h); });
        ASSERT_TRUE(read);
        ASSERT_EQ(h, th);
        const uint8_t* top = rgba.data() + (size_t(h - 1) * w + w / 2) * 4;
        const uint8_t* bottom = rgba.data() + size_t(w / 2) * 4;
        EXPECT_EQ(top[0], 255) << "the drawable's top row is not the window's top";
        EXPECT_EQ(bottom[0], 0) << "the drawable's top row is the window's bottom";
    }
    SetGfxDeviceMetalOptions(GfxDeviceMetalOptions());
}

// Multisampling: with graphics up on Metal the shell may multisample; the engine then renders into the
// multisample texture, which resolves into the drawable (no target of its own) or into the target that
// present copies over the drawable. A frame of two passes keeps its samples between them.
TEST_F(ShellDisplayMetalTest, AMultisampledFrameResolvesIntoWhatIsShownAndKeepsItsSamplesBetweenPasses)
{
    const int32_t savedAvailable = MultisampleAvailable;
    MultisampleAvailable = 0;
    controller->callbackGfxInited();
    EXPECT_EQ(MultisampleAvailable, 1);
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    ASSERT_NE(main, nullptr);
    main->createWithWindowAndView(window, view);
    main->initRendering();
    TorvoDisplaySurfaceMTL* s = main->surfaceMTL();
    InstallShellDeviceOptionsMetal();
    for (const int32_t renderWidth : {-1, 80})
    {
        SCOPED_TRACE(renderWidth < 0 ? "into the drawable" : "into the target");
        RenderingSurfaceParams p;
        p.msaaSamples = 4;
        p.renderWidth = renderWidth;
        p.renderHeight = renderWidth < 0 ? -1 : 45;
        main->recreateSurface(p);
        ASSERT_TRUE(s->targetAAColorRT);
        EXPECT_EQ(s->targetAAColorRT->sampleCount(), 4u);
        EXPECT_EQ(s->depthRB->sampleCount(), 4u);
        InitMetalCaps(GetGraphicsCaps(), *s->device);
        auto device = std::make_unique<GfxDeviceMetal>(s->device);
        device->BeginFrame();
        ASSERT_TRUE(s->drawable);
        auto* color = static_cast<RenderSurfaceMetal*>(device->GetBackBufferColorSurface());
        EXPECT_EQ(color->mainTexture.Get(), s->targetAAColorRT.Get());
        EXPECT_EQ(color->auxTexture.Get(), renderWidth < 0 ? s->drawable->texture() : s->targetColorRT.Get());
        EXPECT_EQ(color->samples, 4);
        const float green[4] = {0, 1, 0, 1};
        device->Clear(kGfxClearAll, green, 1.0f, 0);
        device->EndRenderPass();
        // The second pass loads the colour samples: they must still be the first pass's.
        device->Clear(kGfxClearDepth, green, 1.0f, 0);
        device->EndFrame();
        device->PresentFrame();
        mtl::FlushLayerThread();
        std::vector<uint8_t> rgba;
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(s->metalLayer->ReadPresentedPixels(rgba, w, h));
        ASSERT_EQ(w, 160u);
        EXPECT_EQ(rgba[(45 * 160 + 80) * 4 + 0], 0);
        EXPECT_EQ(rgba[(45 * 160 + 80) * 4 + 1], 255);
        EXPECT_EQ(rgba[(45 * 160 + 80) * 4 + 2], 0);
    }
    SetGfxDeviceMetalOptions(GfxDeviceMetalOptions());
    MultisampleAvailable = savedAvailable;
}
} // namespace
