/*
 * Turns the engine's target setups into Metal render encoders and keeps one setup, viewport and
 * scissor between them. SetRenderTargets stores a setup without opening a pass; BeginRenderPass
 * builds the pass descriptor from it, and BeginRenderPassIfNeeded does so when no pass is open.
 * m_InRenderPass decides whether a viewport or scissor goes to the encoder at once or waits for
 * the next pass. EndRenderPass puts the back buffer in place of the current setup, so a caller
 * that wants to go on with other targets has to set them again, then viewport and scissor.
 */
#include "engine/gfxdevices/metal/MetalRenderPasses.h"

#include <algorithm>

#include "engine/gfxdevices/metal/MetalCaps.h"

MetalRenderPassState::MetalRenderPassState(RenderSurfaceMetal* backBufferColor,
                                           RenderSurfaceMetal* backBufferDepth)
    : m_BackBufferColor(backBufferColor), m_BackBufferDepth(backBufferDepth)
{
    m_Setup.color[0] = backBufferColor;
    m_Setup.depth = backBufferDepth;
    m_Setup.colorCount = 1;
    ResetViewportToTarget();
}

// A level is at least one pixel in size: a width of 5 at level 3 gives 5 >> 3 = 0 and becomes 1.
// Without colour target 0 the rectangles are empty. Flip is not needed here, because a rectangle
// covering the whole target is its own mirror image.
void MetalRenderPassState::ResetViewportToTarget()
{
    const RenderSurfaceMetal* c = m_Setup.colorCount > 0 ? Color(0) : nullptr;
    const int32_t w = c != nullptr ? std::max(1, c->width >> m_Setup.mipLevel) : 0;
    const int32_t h = c != nullptr ? std::max(1, c->height >> m_Setup.mipLevel) : 0;
    m_Viewport = m_Scissor = m_CurrentViewport = m_CurrentScissor = MetalRect{0, 0, w, h};
}

bool MetalRenderPassState::SetRenderTargets(MetalCommandContext& context, const RenderTargetSetup& setup)
{
    bool same = setup.depth == m_Setup.depth && setup.colorCount == m_Setup.colorCount &&
                setup.mipLevel == m_Setup.mipLevel && setup.cubemapFace == m_Setup.cubemapFace &&
                setup.depthSlice == m_Setup.depthSlice;
    // All slots are compared, also those past colorCount, so a leftover pointer there counts as a
    // change.
    for (int32_t i = 0; same && i < kMaxColorRenderTargets; ++i)
        same = setup.color[i] == m_Setup.color[i];
    if (same)
        return false;
    ++m_TargetChanges;
    // Multisampled targets left behind resolve again when they come back.
    for (int32_t i = 0; i < m_Setup.colorCount; ++i)
        if (RenderSurfaceMetal* c = Color(i); c != nullptr && c->samples > 1 && setup.color[i] != c)
            c->metalFlags &= uint8_t(~4u);
    // Color and Depth read the old m_Setup, so the flags have to be cleared before EndRenderPass
    // replaces it.
    if (RenderSurfaceMetal* d = Depth(); d != nullptr && d->samples > 1 && setup.depth != d)
        d->metalFlags &= uint8_t(~4u);
    // EndRenderPass resets m_Setup when a pass was open, so the new setup is stored after it, and
    // the viewport is fitted once that setup is in.
    EndRenderPass(context);
    m_Setup = setup;
    m_InRenderPass = false;
    ResetViewportToTarget();
    return true;
}

// Load and store actions are fixed in the descriptor a pass is opened with, so an open pass takes
// no new ones. SetRenderTargets ignores a setup that differs in its actions alone; this is how
// those reach the next pass.
void MetalRenderPassState::TakePendingActions(const RenderTargetSetup& setup)
{
    if (m_InRenderPass)
        return;
    for (int32_t i = 0; i < kMaxColorRenderTargets; ++i)
    {
        m_Setup.colorLoadAction[i] = setup.colorLoadAction[i];
        m_Setup.colorStoreAction[i] = setup.colorStoreAction[i];
    }
    m_Setup.depthLoadAction = setup.depthLoadAction;
    m_Setup.depthStoreAction = setup.depthStoreAction;
}

// Without a colour target the cube face decides. Both values are clamped: a depth slice or face of
// -1 gives 0, a face of 7 gives 5.
uint32_t MetalRenderPassState::PassSlice() const
{
    const RenderSurfaceMetal* c = m_Setup.colorCount > 0 ? Color(0) : nullptr;
    if (c != nullptr && (c->dimension == 3 || c->dimension == 5))
        return uint32_t(std::max(0, m_Setup.depthSlice));
    return uint32_t(std::clamp(m_Setup.cubemapFace, 0, 5));
}

// Pending load actions are 0 load, 1 clear and 2 don't care; a set clear flag wins over them. The
// clear values serve both kinds of clear, so they matter with flags 0 as well.
void MetalRenderPassState::BeginRenderPass(MetalCommandContext& context, uint32_t flags,
                                           const float clearColor[4], float clearDepth, uint32_t clearStencil)
{
    const MetalClassTable& classes = GetMetalClasses();
    const uint32_t slice = PassSlice();
    mtl::Ref<mtl::RenderPassDescriptor> pass =
        NewMetalObject<mtl::RenderPassDescriptor>(classes.renderPassDescriptor);
    for (int32_t i = 0; i < m_Setup.colorCount && i < kMaxColorRenderTargets; ++i)
    {
        RenderSurfaceMetal* s = Color(i);
        if (s == nullptr || !s->mainTexture)
            continue;
        mtl::RenderPassColorAttachmentDescriptor* a = pass->colorAttachment(uint32_t(i));
        mtl::Texture* texture = s->mainTexture.Get();
        mtl::Texture* resolve = nullptr;
        // Under the single-sample flag the pass draws straight into the resolve texture and has
        // nothing to resolve; otherwise it draws into the multisampled texture and resolves when
        // the pass ends.
        if (s->samples >= 2 && s->auxTexture)
        {
            if (s->SingleSample())
                texture = s->auxTexture.Get();
            else
                resolve = s->auxTexture.Get();
        }
        a->setTexture(texture);
        a->setSlice(slice);
        a->setClearColor(mtl::ClearColor{clearColor[0], clearColor[1], clearColor[2], clearColor[3]});
        a->setLevel(uint32_t(m_Setup.mipLevel));
        const uint8_t load = m_Setup.colorLoadAction[i];
        a->setLoadAction((flags & 1) != 0 ? mtl::kLoadActionClear
                         : load == 2      ? mtl::kLoadActionDontCare
                         : load == 1      ? mtl::kLoadActionClear
                                          : mtl::kLoadActionLoad);
        if (resolve != nullptr)
        {
            // Every pass resolves into the single-sample texture. The samples are kept for a later pass of
            // the same target (a camera's frame spans several: shadow maps, depth textures and clears in
            // between) unless the pass says its contents are not needed afterwards; the display's frame
            // always keeps them.
            a->setResolveTexture(resolve);
            a->setStoreAction(s != m_BackBufferColor && m_Setup.colorStoreAction[i] == 1
                                  ? mtl::kStoreActionMultisampleResolve
                                  : mtl::kStoreActionStoreAndMultisampleResolve);
        }
        else
            a->setStoreAction(m_Setup.colorStoreAction[i] == 1 ? mtl::kStoreActionDontCare
                                                               : mtl::kStoreActionStore);
    }
    if (RenderSurfaceMetal* d = Depth())
    {
        // A multisampled depth target under the single-sample flag renders into separate single-sample
        // textures, made on its first such pass; multisampled depth is never kept past its pass.
        if (d->samples >= 2 && d->SingleSample() && !d->sampleDepthTexture && m_SeparateDepthMaker != nullptr)
            m_SeparateDepthMaker(m_SeparateDepthOwner, *d);
        // A surface with samples = 4 gets 1 (don't care) whatever store action was asked for, for
        // depth and stencil alike.
        const uint8_t depthStore = d->samples >= 2 ? uint8_t(1) : m_Setup.depthStoreAction;
        const uint8_t load = m_Setup.depthLoadAction;
        if (d->mainTexture)
        {
            mtl::RenderPassDepthAttachmentDescriptor* a = pass->depthAttachment();
            a->setTexture(d->SingleSample() && d->sampleDepthTexture ? d->sampleDepthTexture.Get()
                                                                     : d->mainTexture.Get());
            a->setSlice(slice);
            a->setClearDepth(clearDepth);
            a->setLoadAction((flags & 2) != 0 || load == 1 ? mtl::kLoadActionClear
                             : load == 2                   ? mtl::kLoadActionDontCare
                                                           : mtl::kLoadActionLoad);
            a->setStoreAction(depthStore == 1 ? mtl::kStoreActionDontCare : mtl::kStoreActionStore);
        }
        if (d->auxTexture)
        {
            mtl::RenderPassStencilAttachmentDescriptor* a = pass->stencilAttachment();
            a->setTexture(d->SingleSample() && d->sampleStencilTexture ? d->sampleStencilTexture.Get()
                                                                       : d->auxTexture.Get());
            a->setSlice(slice);
            a->setClearStencil(clearStencil);
            a->setLoadAction((flags & 4) != 0 || load == 1 ? mtl::kLoadActionClear
                             : load == 2                   ? mtl::kLoadActionDontCare
                                                           : mtl::kLoadActionLoad);
            a->setStoreAction(depthStore == 1 ? mtl::kStoreActionDontCare : mtl::kStoreActionStore);
        }
    }
    context.BeginRenderEncoder(pass.Get(), false);
    m_InRenderPass = true;
    // A new encoder starts with Metal's own viewport and scissor, so values set before the pass
    // opened are sent now.
    SendViewportAndScissor(context);
}

void MetalRenderPassState::BeginRenderPassIfNeeded(MetalCommandContext& context)
{
    if (m_InRenderPass)
        return;
    // With flags 0 these values are used just where a pending load action is clear: transparent
    // black, depth 1 and stencil 0.
    const float black[4] = {0, 0, 0, 0};
    BeginRenderPass(context, 0, black, 1.0f, 0);
}

void MetalRenderPassState::EndRenderPass(MetalCommandContext& context)
{
    if (!m_InRenderPass)
        return;
    context.EndRenderEncoder();
    // The render encoder is ended first, since a command buffer takes one open encoder at a time.
    // Both surface bits are needed, 0x82 together, and m_Setup must still name the finished
    // targets here.
    const RenderSurfaceMetal* c = m_Setup.colorCount > 0 ? Color(0) : nullptr;
    if (c != nullptr && c->mainTexture && (c->flags & kMetalSurfaceMipmapped) != 0 &&
        (c->flags & kMetalSurfaceAutoMipmaps) != 0)
        if (mtl::CommandBuffer* buffer = context.GetCurrentCommandBuffer())
            if (mtl::BlitCommandEncoder* blit = buffer->blitCommandEncoder())
            {
                blit->generateMipmapsForTexture(c->mainTexture.Get());
                blit->endEncoding();
            }
    m_Setup = RenderTargetSetup();
    m_Setup.color[0] = m_BackBufferColor;
    m_Setup.depth = m_BackBufferDepth;
    m_Setup.colorCount = 1;
    m_InRenderPass = false;
    ResetViewportToTarget();
}

MetalRect MetalRenderPassState::Flip(const MetalRect& rect) const
{
    const RenderSurfaceMetal* c = m_Setup.colorCount > 0 ? Color(0) : nullptr;
    return c != nullptr && c->flipped ? FlipMetalRect(rect, c->height) : rect;
}

void MetalRenderPassState::SetViewport(MetalCommandContext& context, const MetalRect& rect)
{
    m_Viewport = rect;
    // The flip uses the target that is current at this call; a later target change replaces the
    // rectangle with the whole target.
    m_CurrentViewport = Flip(rect);
    if (m_InRenderPass)
        SendViewportAndScissor(context);
}

void MetalRenderPassState::SetScissorRect(MetalCommandContext& context, const MetalRect& rect)
{
    m_Scissor = rect;
    m_CurrentScissor = Flip(rect);
    if (m_InRenderPass)
        SendViewportAndScissor(context);
}

void MetalRenderPassState::SendViewportAndScissor(MetalCommandContext& context) const
{
    mtl::RenderCommandEncoder* encoder = context.GetRenderEncoder();
    if (encoder == nullptr)
        return;
    encoder->setViewport(mtl::Viewport{double(m_CurrentViewport.x), double(m_CurrentViewport.y),
                                       double(m_CurrentViewport.width), double(m_CurrentViewport.height), 0.0,
                                       1.0});
    // A negative value would turn into a huge one as uint32_t, -1 into 4294967295, so each is
    // raised to 0 first.
    encoder->setScissorRect(mtl::ScissorRect{
        uint32_t(std::max(0, m_CurrentScissor.x)), uint32_t(std::max(0, m_CurrentScissor.y)),
        uint32_t(std::max(0, m_CurrentScissor.width)), uint32_t(std::max(0, m_CurrentScissor.height))});
}
