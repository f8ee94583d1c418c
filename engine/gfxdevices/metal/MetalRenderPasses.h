#pragma once
// Render passes of the Metal device. The engine sets render targets at any time; Metal takes them only when
// a render encoder is created. The pass state keeps the current target setup, opens a pass lazily (at the
// first clear or draw after the targets changed) with the load and store actions the engine asked for, and
// ends it whenever something must happen outside it, going back to the back buffer.
#include <cstdint>

#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/gfxdevices/metal/MetalFrames.h"
#include "engine/gfxdevices/metal/MetalSamplers.h"
#include "platform/metal/Metal.h"

// The Metal render surface: the engine's surface fields, then the Metal textures behind it.
struct RenderSurfaceMetal : RenderSurface
{
    bool flipped = false;
    mtl::Ref<mtl::Texture> mainTexture; // multisampled when samples > 1 and the single-sample flag is clear
    mtl::Ref<mtl::Texture>
        auxTexture;              // colour: the single-sample resolve texture; depth: the stencil texture
    uint8_t metalFlags = 0;      // bit 2: render without multisampling into the single-sample textures
    int32_t depthFormatKind = 0; // depth surfaces: 0 none, 1 depth, 2 depth and stencil
    mtl::Ref<mtl::Texture> sampleDepthTexture, sampleStencilTexture;
    bool SingleSample() const { return (metalFlags & 4) != 0; }
};

// Surface flags the passes read: bit 1 mipmapped, bit 7 generate mipmaps automatically.
constexpr uint32_t kMetalSurfaceMipmapped = 1u << 1;
constexpr uint32_t kMetalSurfaceAutoMipmaps = 1u << 7;

class MetalRenderPassState
{
public:
    MetalRenderPassState(RenderSurfaceMetal* backBufferColor, RenderSurfaceMetal* backBufferDepth);

    // Takes a new setup unless its surfaces, count, level, face and slice equal the current one's (new load
    // or store actions alone change nothing); answers whether it did. A change ends the open pass and sets
    // viewport and scissor to the whole level of colour target 0.
    bool SetRenderTargets(MetalCommandContext& context, const RenderTargetSetup& setup);
    // The load and store actions of a setup for the pass that opens next on the current targets (nothing
    // while a pass is open): a frame's first pass clears the back buffer so.
    void TakePendingActions(const RenderTargetSetup& setup);
    // Opens a pass on the current setup: colour attachments cleared when flags bit 0 is set, depth bit 1,
    // stencil bit 2, the others by their pending actions.
    void BeginRenderPass(MetalCommandContext& context, uint32_t flags, const float clearColor[4],
                         float clearDepth, uint32_t clearStencil);
    void BeginRenderPassIfNeeded(MetalCommandContext& context);
    // Ends the open pass (generating the mipmaps colour target 0 asks for) and goes back to the back buffer.
    void EndRenderPass(MetalCommandContext& context);

    // Viewport and scissor as given, flipped on a flipped colour target 0, and sent when a pass is open.
    void SetViewport(MetalCommandContext& context, const MetalRect& rect);
    void SetScissorRect(MetalCommandContext& context, const MetalRect& rect);

    bool InRenderPass() const { return m_InRenderPass; }
    const RenderTargetSetup& Setup() const { return m_Setup; }
    const MetalRect& CurrentViewport() const { return m_CurrentViewport; }
    const MetalRect& CurrentScissor() const { return m_CurrentScissor; }
    // The slice the pass renders to: the depth slice of 3D and array targets, else the cube face (0 to 5).
    uint32_t PassSlice() const;
    int32_t TargetChanges() const { return m_TargetChanges; }
    // Makes the separate single-sample depth (and stencil) textures of a multisampled depth surface that
    // renders under its single-sample flag (the device's, which knows the formats and the texture pool).
    using SeparateDepthMaker = void (*)(void* owner, RenderSurfaceMetal& surface);
    void SetSeparateDepthMaker(SeparateDepthMaker maker, void* owner)
    {
        m_SeparateDepthMaker = maker;
        m_SeparateDepthOwner = owner;
    }

private:
    RenderSurfaceMetal* Color(int32_t i) const { return static_cast<RenderSurfaceMetal*>(m_Setup.color[i]); }
    RenderSurfaceMetal* Depth() const { return static_cast<RenderSurfaceMetal*>(m_Setup.depth); }
    MetalRect Flip(const MetalRect& rect) const;
    void ResetViewportToTarget();
    void SendViewportAndScissor(MetalCommandContext& context) const;

    RenderSurfaceMetal* m_BackBufferColor;
    RenderSurfaceMetal* m_BackBufferDepth;
    RenderTargetSetup m_Setup;
    bool m_InRenderPass = false;
    MetalRect m_Viewport{0, 0, 0, 0}, m_Scissor{0, 0, 0, 0};
    MetalRect m_CurrentViewport{0, 0, 0, 0}, m_CurrentScissor{0, 0, 0, 0};
    int32_t m_TargetChanges = 0;
    SeparateDepthMaker m_SeparateDepthMaker = nullptr;
    void* m_SeparateDepthOwner = nullptr;
};
