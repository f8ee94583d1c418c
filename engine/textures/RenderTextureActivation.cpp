// Switching render targets: one render texture or several colour surfaces with one depth surface are
// bound on the device, anti-aliased targets being left are resolved, the viewport follows the new
// target (its mip level, or the rendering camera's pixel rect on the back buffer) and the projection is
// flipped for render textures.
#include <algorithm>

#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/interfaces/TextureClasses.h"

namespace
{
// The bits callers pass in flags. They are not the device's own bits: SetActiveSurfaces rearranges
// them into setup.flags, so a value changed here must be changed in that remapping too.
constexpr uint32_t kFlagKeepViewport = 1;
constexpr uint32_t kFlagResolveStaying = 2;
constexpr uint32_t kFlagColorLoad2 = 4;
constexpr uint32_t kFlagDepthLoad2 = 8;
constexpr uint32_t kFlagNoResolve = 32;

// Counts the halvings of the larger side down to 1, plus the full-size level: 256x64 gives 9
// levels, 0 to 8. A size of zero or less still counts as 1, which keeps the upper bound of the mip
// clamp at 0 or above.
int32_t MipCountOf(int32_t width, int32_t height)
{
    int32_t size = std::max(width, height), count = 1;
    while (size > 1)
    {
        size >>= 1;
        ++count;
    }
    return count;
}

RectInt BackBufferViewport()
{
    RenderManager* manager = GetRenderManager();
    if (Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr)
        if (camera->IsRendering())
            return RectToRectInt(camera->GetPixelRect());
    // Without a camera in the middle of rendering the whole screen is used; if the screen service
    // is not set either, the rectangle stays empty.
    int32_t width = 0, height = 0;
    if (GetCameraServices().getScreenSize != nullptr)
        GetCameraServices().getScreenSize(width, height);
    return RectInt{0, 0, width, height};
}
} // namespace

bool RenderTexture::SetActive(RenderTexture* texture, int32_t mipLevel, int32_t face, int32_t slice,
                              uint32_t flags)
{
    if (!IsGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    const bool supported = GetGraphicsCaps().hasRenderTextures;
    // A texture that cannot be used is treated like null, so the call binds the back buffer and
    // can still return true. EnsureCreated has to run before the surface pointers are read.
    if (texture != nullptr && (!supported || !texture->EnsureCreated() ||
                               (texture->m_ColorSurface == nullptr && texture->m_DepthSurface == nullptr)))
        texture = nullptr;
    RenderSurface* color = nullptr;
    RenderSurface* depth = nullptr;
    int32_t mip = 0;
    if (texture != nullptr)
    {
        color = texture->m_ColorSurface;
        depth = texture->m_DepthSurface;
        mip = texture->GetMipMap() ? mipLevel : 0;
    }
    else
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
    }
    // After the fallback this entry is null, which is what leaves the projection unflipped later.
    RenderTexture* textures[1] = {texture};
    return SetActiveSurfaces(1, &color, depth, textures, mip, face, slice, flags);
}

bool RenderTexture::SetActiveSurfaces(int32_t colorCount, RenderSurface* const* colors, RenderSurface* depth,
                                      RenderTexture* const* textures, int32_t mipLevel, int32_t face, int32_t slice,
                                      uint32_t flags)
{
    if (!IsGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    const bool supported = GetGraphicsCaps().hasRenderTextures;
    RenderTargetSetup setup;
    setup.colorCount = supported ? std::clamp(colorCount, 1, kMaxColorRenderTargets) : 1;
    for (int32_t i = 0; i < setup.colorCount; ++i)
    {
        // Slots past colorCount are not read from colors, so a count of 0, clamped to 1, works
        // with a null array and binds the back buffer.
        RenderSurface* surface = supported && i < colorCount ? colors[i] : nullptr;
        if (surface == nullptr)
            surface = device.GetBackBufferColorSurface();
        setup.color[i] = surface;
        if (surface != nullptr)
        {
            // Load and store actions apply to one bind: they are copied into the setup and then
            // reset to 0 on the surface. A caller must set them again before each bind that needs
            // other values.
            setup.colorLoadAction[i] = (flags & kFlagColorLoad2) != 0 ? 2 : surface->loadAction;
            setup.colorStoreAction[i] = surface->storeAction;
            surface->loadAction = 0;
            surface->storeAction = 0;
        }
    }
    RenderSurface* depthSurface = supported ? depth : nullptr;
    if (depthSurface == nullptr)
        depthSurface = device.GetBackBufferDepthSurface();
    setup.depth = depthSurface;
    if (depthSurface != nullptr)
    {
        setup.depthLoadAction = (flags & kFlagDepthLoad2) != 0 ? 2 : depthSurface->loadAction;
        setup.depthStoreAction = depthSurface->storeAction;
        depthSurface->loadAction = 0;
        depthSurface->storeAction = 0;
    }
    RenderSurface* first = setup.color[0];
    const bool backBuffer = first == nullptr || first->isBackBuffer != 0;
    // A level beyond the chain is pulled back to the last one: level 12 on a 256x64 surface
    // becomes 8.
    if (!backBuffer)
        setup.mipLevel = std::clamp(mipLevel, 0, MipCountOf(first->width, first->height) - 1);
    setup.cubemapFace = face;
    setup.depthSlice = slice;
    // Moves the caller's bits to the device's places: 4 becomes 1, 8 becomes 2, 2 becomes 8, while
    // 16 and 32 keep their value. For example, flags 6 (2 and 4) give 9.
    setup.flags = ((flags >> 2) & 3u) | (((flags >> 1) & 1u) << 3) | (flags & 0x30u);

    // Anti-aliased targets that are being left (or that stay, when asked) are resolved first.
    if ((setup.flags & 0x20u) == 0)
    {
        // The loop asks the device what is bound, so it must run before SetRenderTargets replaces
        // the old targets. It ends at the first empty slot.
        for (int32_t i = 0; i < kMaxColorRenderTargets; ++i)
        {
            RenderSurface* bound = device.GetActiveRenderColorSurface(i);
            if (bound == nullptr)
                break;
            bool staying = false;
            for (int32_t k = 0; k < setup.colorCount; ++k)
                staying = staying || setup.color[k] == bound;
            if (staying && (setup.flags & 0x8u) == 0)
                continue;
            // A surface that belongs to no render texture is not found here and is skipped.
            RenderTexture* active = FindBySurface(bound);
            if (active != nullptr && active->GetAntiAliasing() > 1)
                active->ResolveAntiAliasing();
        }
    }
    device.SetRenderTargets(setup);

    // With the viewport kept, the back buffer returns early with the flip off, while a render
    // texture goes on to the flip decision at the end.
    if ((flags & kFlagKeepViewport) != 0)
    {
        if (backBuffer)
        {
            device.SetInvertProjectionMatrix(false);
            return true;
        }
    }
    else if (!backBuffer)
    {
        // Each side is halved per level but never falls below 1: 256x64 at level 8 would be 1x0
        // and becomes 1x1.
        device.SetViewport(RectInt{0, 0, std::max(1, first->width >> setup.mipLevel),
                                   std::max(1, first->height >> setup.mipLevel)});
    }
    else
    {
        device.SetViewport(BackBufferViewport());
        device.SetInvertProjectionMatrix(false);
        return true;
    }
    // Only the first entry decides the flip; a caller that passes no textures gets an unflipped
    // projection even on its own surfaces.
    const RenderTexture* texture = textures != nullptr ? textures[0] : nullptr;
    device.SetInvertProjectionMatrix(texture != nullptr && !GetGraphicsCaps().hasUpsideDownRenderTargets);
    return true;
}

RenderTexture* RenderTexture::GetActive(int32_t index)
{
    if (!IsGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    // Colour is looked up first; the depth surface, which does not depend on index, is the
    // fallback when no render texture owns the colour surface.
    if (RenderTexture* texture = FindBySurface(device.GetActiveRenderColorSurface(index)))
        return texture;
    return FindBySurface(device.GetActiveRenderDepthSurface());
}

void RenderTexture::ResolveAntiAliasing()
{
    if (m_ResolveSurface != nullptr && m_ColorSurface != nullptr && IsGfxDevice())
        GetGfxDevice().ResolveColorSurface(m_ColorSurface, m_ResolveSurface);
}
