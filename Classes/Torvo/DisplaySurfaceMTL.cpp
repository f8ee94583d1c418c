/*
 * Keeps the Metal textures of a display surface and chooses which of them a frame is drawn into,
 * resolved into and shown from. BuildSystemSurfaceMTL runs before BuildTargetSurfaceMTL, since it
 * sets the colorFormat that the target textures are made with. Within a frame, BeginFrameMTL
 * fetches the drawable before the engine asks for its textures, and EndFrameMTL comes after
 * presenting, because both present steps read s->drawable. InstallShellDeviceOptionsMetal ties
 * these steps to the Metal device through callbacks that look the displays up on each call.
 */
#include "Classes/Torvo/DisplaySurfaceMTL.h"

#include "Classes/Torvo/CVTextureCache.h"
#include "platform/appkit/CoreVideo.h"

#include "Classes/Torvo/DisplaySurfaceGLES.h"
#include "Classes/TorvoAppController.h"
#include "engine/gfxdevices/metal/GfxDeviceMetal.h"
#include "engine/gfxdevices/metal/MetalCaps.h"
#include "engine/gfxdevices/metal/MetalFinalBlit.h"
#include "engine/gfxdevices/metal/MetalFormats.h"

namespace
{
// Sizes and sample counts of 0 are raised to 1, as Metal refuses a texture with an empty
// dimension. The caller owns the returned texture, which is why the callers wrap it with Adopt.
mtl::Texture* NewTexture(mtl::Device* device, uint32_t type, uint32_t format, uint32_t width, uint32_t height,
                         uint32_t samples, uint32_t usage)
{
    const MetalClassTable& classes = GetMetalClasses();
    mtl::Ref<mtl::TextureDescriptor> desc = NewMetalObject<mtl::TextureDescriptor>(classes.textureDescriptor);
    desc->setTextureType(type);
    desc->setPixelFormat(format);
    desc->setWidth(width > 0 ? width : 1);
    desc->setHeight(height > 0 ? height : 1);
    desc->setSampleCount(samples > 0 ? samples : 1);
    desc->setUsage(usage);
    return device->newTextureWithDescriptor(desc.Get());
}

RenderSurfaceDescriptor SystemDescriptor(const TorvoDisplaySurfaceMTL* s)
{
    return RenderSurfaceDescriptor{int32_t(s->systemWidth), int32_t(s->systemHeight), 1, 1};
}

RenderSurfaceDescriptor TargetDescriptor(const TorvoDisplaySurfaceMTL* s)
{
    return RenderSurfaceDescriptor{int32_t(s->targetWidth), int32_t(s->targetHeight), 1,
                                   s->msaaSamples > 1 ? s->msaaSamples : 1};
}

// The final blit of the shell's displays, made on first use.
MetalFinalBlit* FinalBlit(mtl::Device* device)
{
    static MetalFinalBlit* blit = nullptr;
    if (blit == nullptr && device != nullptr)
        blit = new MetalFinalBlit(device);
    return blit;
}

TorvoDisplaySurfaceMTL* MainSurfaceMTL()
{
    DisplayManager& manager = DisplayManager::Instance();
    DisplayConnection* main = manager.mainDisplay();
    TorvoDisplaySurfaceBase* s = main != nullptr ? main->surface() : nullptr;
    // The api check is what makes the downcast valid: for a surface of another API the callers get
    // null, as they do without a main display.
    return s != nullptr && s->api == apiMetal ? static_cast<TorvoDisplaySurfaceMTL*>(s) : nullptr;
}
} // namespace

void BuildSystemSurfaceMTL(TorvoDisplaySurfaceMTL* s)
{
    // The old texture belongs to a drawable made with the former settings, so it goes before the
    // layer is set up anew.
    s->systemColorRB.Reset();
    if (!s->metalLayer)
        s->metalLayer = mtl::Ref<mtl::MetalLayer>::Adopt(new mtl::MetalLayer());
    s->metalLayer->setPresentsWithTransaction(false);
    s->metalLayer->setDrawsAsynchronously(true);
    s->metalLayer->setDevice(s->device);
    // Kept on the surface because the target textures must share the drawable's format:
    // targetAAColorRT may resolve straight into the drawable, and Metal resolves only between
    // equal formats.
    s->colorFormat = s->srgb ? mtl::kPixelFormatBGRA8Unorm_sRGB : mtl::kPixelFormatBGRA8Unorm;
    s->metalLayer->setPixelFormat(s->colorFormat);
    // The engine may read the drawable back.
    s->metalLayer->setFramebufferOnly(false);
    s->metalLayer->setDrawableSize(s->systemWidth, s->systemHeight);
    // What the layer presents is shown on the view's layer (its window, when it has one).
    s->metalLayer->setHostLayer(s->layer);
}

void ReleaseSystemSurfaceMTL(TorvoDisplaySurfaceMTL* s)
{
    // metalLayer is kept, so a later BuildSystemSurfaceMTL only configures it again.
    s->systemColorRB.Reset();
}

// Makes up to two textures. With a 1280x720 target, a 1920x1080 system size and 4 samples,
// targetColorRT is 1280x720 with 1 sample and targetAAColorRT 1280x720 with 4. With equal sizes, 1
// sample and no texture cache neither is made, and the engine draws into the drawable itself.
void BuildTargetSurfaceMTL(TorvoDisplaySurfaceMTL* s)
{
    ReleaseTargetSurfaceMTL(s);
    if (s->device == nullptr)
        return;
    const uint32_t usage = mtl::kTextureUsageRenderTarget | mtl::kTextureUsageShaderRead;
    if (s->useCVTextureCache)
    {
        ak::CFType* cache = CreateCVTextureCache();
        s->cvTextureCache = cache;
        if (cache != nullptr)
        {
            ak::CVPixelBuffer* buffer = nullptr;
            ak::CFType* texture =
                CreateReadableRTFromCVTextureCache(cache, s->targetWidth, s->targetHeight, &buffer);
            s->cvPixelBuffer = buffer;
            s->cvTextureCacheTexture = texture;
            if (texture != nullptr)
                s->targetColorRT = mtl::Ref<mtl::Texture>(GetMetalTextureFromCVTextureCache(texture));
        }
    }
    // Also the fallback for the texture cache: when the cache or its texture could not be made,
    // targetColorRT is still null and useCVTextureCache forces a plain texture, even at equal
    // sizes.
    if (!s->targetColorRT &&
        (s->targetWidth != s->systemWidth || s->targetHeight != s->systemHeight || s->useCVTextureCache))
    {
        s->targetColorRT = mtl::Ref<mtl::Texture>::Adopt(NewTexture(
            s->device, mtl::kTextureType2D, s->colorFormat, s->targetWidth, s->targetHeight, 1, usage));
        if (s->targetColorRT)
            s->targetColorRT->setLabel("targetColorRT");
    }
    if (s->msaaSamples > 1)
    {
        s->targetAAColorRT = mtl::Ref<mtl::Texture>::Adopt(
            NewTexture(s->device, mtl::kTextureType2DMultisample, s->colorFormat, s->targetWidth,
                       s->targetHeight, uint32_t(s->msaaSamples), mtl::kTextureUsageRenderTarget));
        if (s->targetAAColorRT)
            s->targetAAColorRT->setLabel("targetAAColorRT");
    }
}

void ReleaseTargetSurfaceMTL(TorvoDisplaySurfaceMTL* s)
{
    s->targetColorRT.Reset();
    s->targetAAColorRT.Reset();
    // Goes from the texture to the pixel buffer to the cache, after targetColorRT has let go of
    // the Metal texture. Nulling each pointer keeps a second release from freeing it twice.
    for (void** cv : {&s->cvTextureCacheTexture, &s->cvPixelBuffer, &s->cvTextureCache})
    {
        ak::CFRelease(static_cast<ak::CFType*>(*cv));
        *cv = nullptr;
    }
}

void BuildDepthSurfaceMTL(TorvoDisplaySurfaceMTL* s)
{
    ReleaseDepthSurfaceMTL(s);
    if (s->device == nullptr)
        return;
    // One packed depth-stencil texture serves as both: the layer's GL makes no complete target of separate
    // depth and stencil textures. Built whatever disableDepthAndStencil says.
    const bool msaa = s->msaaSamples > 1;
    // Size and sample count follow the colour target, because Metal needs the attachments of one
    // pass to have the same sample count: with 4 samples this texture has 4 as well.
    s->depthRB = mtl::Ref<mtl::Texture>::Adopt(
        NewTexture(s->device, msaa ? mtl::kTextureType2DMultisample : mtl::kTextureType2D,
                   mtl::kPixelFormatDepth32Float_Stencil8, s->targetWidth, s->targetHeight,
                   msaa ? uint32_t(s->msaaSamples) : 1u, mtl::kTextureUsageRenderTarget));
    s->stencilRB = s->depthRB;
}

void ReleaseDepthSurfaceMTL(TorvoDisplaySurfaceMTL* s)
{
    s->depthRB.Reset();
    s->stencilRB.Reset();
}

void BindEngineBuffersMTL(TorvoDisplaySurfaceMTL* s)
{
    // The engine's handles are placeholders sized as the buffers: the Metal device reaches the textures
    // themselves through EngineColorTextureMTL.
    s->engineColorBuffer = CreatePlaceholderRenderSurface(s->engineColorBuffer, true, TargetDescriptor(s));
    s->engineDepthBuffer = CreatePlaceholderRenderSurface(s->engineDepthBuffer, false, TargetDescriptor(s));
    s->systemColorBuffer = CreatePlaceholderRenderSurface(s->systemColorBuffer, true, SystemDescriptor(s));
    s->systemDepthBuffer = CreatePlaceholderRenderSurface(s->systemDepthBuffer, false, SystemDescriptor(s));
}

// Handles are nulled so that the next BindEngineBuffersMTL does not pass in a destroyed one.
void ReleaseEngineBuffersMTL(TorvoDisplaySurfaceMTL* s)
{
    for (RenderSurfaceHandle* h :
         {&s->engineColorBuffer, &s->systemColorBuffer, &s->engineDepthBuffer, &s->systemDepthBuffer})
    {
        DestroyRenderSurface(*h);
        *h = nullptr;
    }
}

void BeginFrameMTL(TorvoDisplaySurfaceMTL* s)
{
    // On the early returns systemColorRB is left as it is; EndFrameMTL of the frame before is what
    // has made it null.
    s->drawable.Reset();
    if (!s->metalLayer)
        return;
    s->drawable = s->metalLayer->nextDrawable();
    if (!s->drawable)
        return;
    s->systemColorRB = s->drawable->texture();
}

void EndFrameMTL(TorvoDisplaySurfaceMTL* s)
{
    s->systemColorRB.Reset();
    s->drawable.Reset();
}

void PreparePresentMTL(TorvoDisplaySurfaceMTL* s, mtl::CommandBuffer* commandBuffer)
{
    // Without targetColorRT the frame was drawn or resolved straight into the drawable, so there
    // is nothing to copy.
    if (!s->targetColorRT || !s->drawable || commandBuffer == nullptr)
        return;
    if (MetalFinalBlit* blit = FinalBlit(s->device); blit != nullptr && blit->Prepare(s->drawable->texture()))
        blit->Draw(commandBuffer, s->targetColorRT.Get());
}

void PresentSurfaceMTL(TorvoDisplaySurfaceMTL* s, mtl::CommandBuffer* commandBuffer)
{
    if (s->drawable && commandBuffer != nullptr)
        commandBuffer->presentDrawable(s->drawable.Get());
}

mtl::Texture* EngineColorTextureMTL(const TorvoDisplaySurfaceMTL* s)
{
    // The multisample texture counts only when something can take its resolve. With 4 samples,
    // equal sizes and no drawable this falls through to a null systemColorRB, and frameTextures
    // then reports no frame.
    if (s->targetAAColorRT && (s->targetColorRT || s->systemColorRB))
        return s->targetAAColorRT.Get();
    if (s->targetColorRT)
        return s->targetColorRT.Get();
    return s->systemColorRB.Get();
}

mtl::Texture* EngineResolveTextureMTL(const TorvoDisplaySurfaceMTL* s)
{
    if (!s->targetAAColorRT)
        return nullptr;
    return s->targetColorRT ? s->targetColorRT.Get() : s->systemColorRB.Get();
}

void InstallShellDeviceOptionsMetal()
{
    // Starts from the current options so that fields not set here keep their values.
    GfxDeviceMetalOptions options = GetGfxDeviceMetalOptions();
    options.initRendering = []
    {
        if (DisplayConnection* main = DisplayManager::Instance().mainDisplay())
            main->initRendering();
    };
    options.screenSize = [](uint32_t* width, uint32_t* height)
    {
        DisplayConnection* main = DisplayManager::Instance().mainDisplay();
        const ak::Size size = main != nullptr ? main->screenSize() : ak::Size{};
        *width = static_cast<uint32_t>(size.width);
        *height = static_cast<uint32_t>(size.height);
    };
    options.startFrameRendering = [] { DisplayManager::Instance().startFrameRendering(); };
    options.endFrameRendering = [] { DisplayManager::Instance().endFrameRendering(); };
    options.frameTextures =
        [](mtl::Texture** color, mtl::Texture** resolve, mtl::Texture** depth, mtl::Texture** stencil)
    {
        TorvoDisplaySurfaceMTL* s = MainSurfaceMTL();
        // On false the four outputs are left unwritten. On true resolve is null when the frame is
        // not multisampled.
        if (s == nullptr || EngineColorTextureMTL(s) == nullptr)
            return false;
        *color = EngineColorTextureMTL(s);
        *resolve = EngineResolveTextureMTL(s);
        *depth = s->depthRB.Get();
        *stencil = s->stencilRB.Get();
        return true;
    };
    options.commandQueue = []() -> mtl::CommandQueue*
    {
        TorvoDisplaySurfaceMTL* s = MainSurfaceMTL();
        return s != nullptr ? s->commandQueue.Get() : nullptr;
    };
    options.present = [](mtl::CommandBuffer* commandBuffer)
    {
        // The Metal displays share the one command buffer, each copied before it is presented;
        // surfaces of another API are passed over before surfaceMTL is called.
        DisplayManager::Instance().enumerateDisplays(
            [commandBuffer](DisplayConnection& c)
            {
                if (c.surface()->api != apiMetal)
                    return;
                PreparePresentMTL(c.surfaceMTL(), commandBuffer);
                PresentSurfaceMTL(c.surfaceMTL(), commandBuffer);
            });
    };
    SetGfxDeviceMetalOptions(options);
}
