// The device's render surfaces: colour and depth surfaces with their storage, the render-target setup,
// resolves, copies and discards, and reading back the framebuffer and screenshots.
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/shaders/ShaderPropertyLookup.h"
#include "engine/shaders/ShaderRuntime.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/CommandLine.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/OwnedBuffer.h"
#include "engine/gfx/GenericDynamicVBO.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/PluginInterfaces.h"
#include "engine/gfx/TexturePixelHooks.h"
#include "engine/gfx/programs/GpuProgram.h"
#include "engine/gfxdevices/opengles/BuffersGLES.h"
#include "engine/gfxdevices/opengles/CapsGLES.h"
#include "engine/gfxdevices/opengles/GfxDeviceSurfacesGLES.h"
#include "engine/gfxdevices/opengles/GlslGpuProgramGLES.h"
#include "engine/gfxdevices/opengles/TranslateGLES.h"
#include "platform/gles/EAGL.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

// Creates, binds, copies, reads and destroys the surfaces the device draws into. A surface is the
// engine part of a SurfaceRecordGLES, and SurfaceRecordOf leads from it to the GL part with the
// texture ID, renderbuffer and flags. SetRenderTargets records the setup in m_ActiveTargets and
// passes pointers to those GL parts to the framebuffer manager FB(), which binds lazily. Code that
// needs the real binding therefore calls ApplyPendingFramebufferWork first, and code that binds
// framebuffers itself calls FB().MarkDirty() afterwards. Storage shared by several surfaces is
// counted in m_SurfaceAliases, so that the last holder releases it.
int32_t GfxDeviceGLES::GetRenderSurfaceSize(bool) const
{
    return sizeof(SurfaceRecordGLES);
}

int32_t GfxDeviceGLES::GetDefaultRTFormat() const
{
    return GetDeviceCapsGLES().defaultRenderTextureFormat;
}

int32_t GfxDeviceGLES::GetDefaultHDRRTFormat() const
{
    const DeviceCapsGLES& caps = GetDeviceCapsGLES();
    // Format 2 is taken when the caps table has a nonzero entry for it, otherwise the ordinary
    // default format.
    return caps.renderTextureFormats[2] != 0 ? 2 : caps.defaultRenderTextureFormat;
}

// Allocates the full GL record, although the caller sees just its engine part; SurfaceRecordOf
// depends on this. The memory comes from the engine's allocator and the object is built in place,
// so it must not be released with a plain delete.
RenderSurface* GfxDeviceGLES::AllocRenderSurface(bool isColor)
{
    void* memory = TORVO_CALLOC(kMemGfxDevice, 1, sizeof(SurfaceRecordGLES));
    auto* surface = new (memory) SurfaceRecordGLES();
    surface->ownsTexture = 1;
    surface->isColor = isColor ? 1 : 0;
    surface->gl.colorFlag = isColor ? 1 : 0;
    return surface;
}

// Gives a colour surface its storage: a texture, a renderbuffer or both. It fails only for a
// format without a row in the format table; a depth-only format succeeds as a placeholder.
bool GfxDeviceGLES::CreateColorSurfacePlatform(RenderSurface* surface, int32_t format)
{
    RenderSurfaceGLES& gl = SurfaceRecordOf(surface)->gl;
    gl.textureID = surface->textureID.m_ID;
    gl.width = surface->width;
    gl.height = surface->height;
    gl.dimension = surface->dimension == 0 ? 2 : surface->dimension;
    // The count is kept between 1 and the device limit: 0 becomes 1, and 8 on a device with a
    // limit of 4 becomes 4. The inner max keeps the upper bound from falling below the lower one,
    // which std::clamp requires.
    gl.samples = std::clamp(surface->samples, 1, std::max(GetDeviceCapsGLES().maxSamples, 1));
    gl.colorFlag = 1;
    const int32_t row =
        m_Api.Translate().formats.RenderTextureFormatRow(format, (surface->flags & kSurfaceCreateSRGB) != 0);
    if (row < 0)
    {
        ReportLogEntry("GLES: render texture format not supported", __LINE__, kLogModeError);
        return false;
    }
    gl.formatRow = row;
    if (row == 0)
    {
        // The depth-only formats have no colour: a placeholder that is never attached (a renderbuffer of
        // no format would leave every framebuffer it joins incomplete).
        gl.flags |= kSurfaceFlagPlaceholder;
        return true;
    }
    if (surface->flags & kSurfaceCreateMipmap)
        gl.flags |= kSurfaceFlagMipmap;
    if (surface->flags & kSurfaceCreateAutoGenMips)
        gl.flags |= kSurfaceFlagAutoGenMips;
    const int32_t depth =
        surface->dimension == 3 || surface->dimension == 5 ? std::max(surface->samples, 1) : 1;
    // A multisampled surface with a texture gets both objects: the samples are drawn into the
    // renderbuffer, and ResolveColorSurface brings them into the texture. A surface without a
    // texture ID has just the renderbuffer.
    if (gl.samples > 1 || !surface->textureID.IsValid())
        gl.renderbuffer = m_Api.CreateRenderbuffer(gl.samples, row, gl.width, gl.height);
    if (surface->textureID.IsValid())
    {
        int32_t mips = 1;
        // Counts the levels down to a single texel along the longer edge: 256 is halved 8 times,
        // which gives 9 levels, and 300 by 20 also gives 9.
        if (surface->flags & kSurfaceCreateMipmap)
            for (int32_t edge = std::max(gl.width, gl.height); edge > 1; edge >>= 1)
                ++mips;
        TextureRecordGLES& record = TextureRecord(surface->textureID, gl.dimension);
        m_Api.AllocateTexture(record.glName, gl.dimension, row, mips, gl.width, gl.height, depth);
        // The record keeps the format and size of the storage; GrabIntoRenderTexture reads them
        // later to limit its rectangle and to choose how to copy.
        record.formatRow = row;
        record.width = gl.width;
        record.height = gl.height;
        record.depth = depth;
        record.mipCount = mips;
        // The sampler defaults go to this surface's texture: the allocation restores the binding it found,
        // and parameters set on that would change whichever texture was bound last.
        m_Api.BindTextureForUnit(m_LayerState, record.glName, gl.dimension, 0, 4);
        m_Api.SetTextureParams(gl.dimension, 1, 1, 1, mips > 1, 1, 0.0f, 0);
    }
    return true;
}

// Gives a depth surface its storage, which is either a texture or a renderbuffer, never both.
bool GfxDeviceGLES::CreateDepthSurfacePlatform(RenderSurface* surface, int32_t depthFormat)
{
    RenderSurfaceGLES& gl = SurfaceRecordOf(surface)->gl;
    gl.textureID = surface->textureID.m_ID;
    gl.width = surface->width;
    gl.height = surface->height;
    gl.dimension = surface->dimension == 0 ? 2 : surface->dimension;
    gl.samples = std::clamp(surface->samples, 1, std::max(GetDeviceCapsGLES().maxSamples, 1));
    gl.colorFlag = 0;
    if (depthFormat == 0)
    {
        // No depth: a placeholder that is never attached.
        gl.flags |= kSurfaceFlagPlaceholder;
        return true;
    }
    const int32_t row = m_Api.Translate().formats.DepthFormatRow(depthFormat);
    gl.formatRow = row;
    gl.stencilFlag = depthFormat == 2 ? 1 : 0;
    // The depth can live in a texture only if the device has depth textures and the surface is
    // single-sampled. Otherwise it goes into a renderbuffer.
    if (surface->textureID.IsValid() && GetDeviceCapsGLES().hasDepthTextures && gl.samples <= 1)
    {
        TextureRecordGLES& record = TextureRecord(surface->textureID, gl.dimension);
        m_Api.AllocateTexture(record.glName, gl.dimension, row, 1, gl.width, gl.height, 1);
        record.formatRow = row;
        record.width = gl.width;
        record.height = gl.height;
    }
    else
    {
        // The GL side must not name a texture that holds none of this depth. StorageKey, for one,
        // looks at the texture ID before the renderbuffer.
        gl.textureID = 0;
        gl.renderbuffer = m_Api.CreateRenderbuffer(gl.samples, row, gl.width, gl.height);
    }
    return true;
}

// Removes a surface from the active setup so that no pointer to it stays behind. Colour slot 0 and
// depth fall back to the back buffer, because IsActiveSetup dereferences slot 0 without a check;
// the other colour slots may be empty.
void GfxDeviceGLES::ForgetSurface(RenderSurface* surface)
{
    for (int32_t i = 0; i < kMaxColorRenderTargets; ++i)
        if (m_ActiveTargets.color[i] == surface)
            m_ActiveTargets.color[i] = i == 0 ? GetBackBufferColorSurface() : nullptr;
    if (m_ActiveTargets.depth == surface)
        m_ActiveTargets.depth = GetBackBufferDepthSurface();
}

// Takes a surface out of the framebuffers, the texture records and the active setup, and releases
// its GL objects unless another surface still uses them. Null and back buffer surfaces are left
// alone.
void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurface* surface)
{
    if (surface == nullptr || surface->isBackBuffer)
        return;
    RenderSurfaceGLES& gl = SurfaceRecordOf(surface)->gl;
    // This is read before ForgetSurface replaces the pointers it compares.
    const bool wasActive = m_ActiveTargets.color[0] == surface || m_ActiveTargets.depth == surface;
    bool shared = false;
    // The count is the number of holders beyond the first. With one surface and two aliases it is
    // 2: the first two destructions lower it to 1 and then to 0, where the entry goes, and the
    // third finds no entry and releases the storage. The order in which the holders go does not
    // matter.
    if (auto alias = m_SurfaceAliases.find(StorageKey(gl)); alias != m_SurfaceAliases.end())
    {
        shared = true;
        if (--alias->second == 0)
            m_SurfaceAliases.erase(alias);
        // The framebuffers of this record's texture ID go, with no GL object of the storage the other
        // aliases hold.
        gl.renderbuffer = 0;
        gl.stencilRenderbuffer = 0;
        m_Surfaces.EraseTexture(gl.textureID);
    }
    // The framebuffers let go of the surface while its GL names are still in the record;
    // ReleaseSurfaceObjects comes after that.
    FB().OnSurfaceDestroyed(gl, &m_Contexts);
    if (gl.textureID != 0)
        m_Textures.erase(gl.textureID);
    if (!shared)
        ReleaseSurfaceObjects(m_Api, m_Surfaces, gl);
    ForgetSurface(surface);
    if (wasActive)
    {
        // The framebuffers already dropped the surface, so the remaining setup is handed over again.
        RenderTargetSetup remaining = m_ActiveTargets;
        // The setup was just copied from m_ActiveTargets, so without this flag IsActiveSetup could
        // take it for one already in place and skip the bind.
        remaining.flags |= kRenderTargetForce;
        SetRenderTargets(remaining);
    }
}

void GfxDeviceGLES::DestroyRenderSurface(RenderSurface*& surface)
{
    GfxDevice::DestroyRenderSurface(surface);
}

void GfxDeviceGLES::SetSurfaceFlags(RenderSurface*, int32_t, int32_t) {}

// Identifies the GL storage behind a surface, so that aliases with different texture IDs give the
// same key. Texture and renderbuffer names are separate number spaces, and bit 32 keeps them
// apart: texture 7 gives 7, renderbuffer 7 gives 4294967303. The result 0 means no storage.
uint64_t GfxDeviceGLES::StorageKey(const RenderSurfaceGLES& gl) const
{
    if (const uint32_t texture = m_Surfaces.FindTexture(gl.textureID); texture != 0)
        return texture;
    return gl.renderbuffer != 0 ? (uint64_t{1} << 32) | gl.renderbuffer : 0;
}

// Makes a copied surface record a counted alias of the storage it was copied from, under its new
// texture ID. DestroyRenderSurfacePlatform takes the count down again.
void GfxDeviceGLES::SetRenderSurfaceTexture(RenderSurface* surface, TextureID previousID)
{
    if (surface == nullptr || surface->isBackBuffer)
        return;
    // The record is a copy of the surface it aliases, and its engine side already names the new texture
    // ID: the GL side still names the texture it was copied from (or `previousID`).
    RenderSurfaceGLES& gl = SurfaceRecordOf(surface)->gl;
    const uint64_t key = StorageKey(gl);
    if (key == 0)
        return;
    const uint32_t from = gl.textureID != 0 ? gl.textureID : previousID.m_ID;
    const uint32_t to = surface->textureID.m_ID;
    int32_t dimension = 2;
    const uint32_t texture = m_Surfaces.FindTexture(from, &dimension);
    // A texture alias needs an ID of its own: two records under one ID could not tell whose is removed.
    if (texture != 0 && (to == 0 || to == from))
        return;
    // An alias that has just a renderbuffer is complete with this count, as there is no texture ID
    // to register.
    ++m_SurfaceAliases[key];
    if (texture == 0)
        return;
    // The new ID leads to the same GL texture, so StorageKey gives the same key once gl.textureID
    // changes below. The texture record is copied too, so that lookups by the new ID find its size
    // and format.
    m_Surfaces.InsertTexture(to, texture, dimension);
    if (auto record = m_Textures.find(from); record != m_Textures.end())
        m_Textures[to] = record->second;
    gl.textureID = to;
}

// Tells whether a bind can be skipped. The stored setup must match field by field, and the
// framebuffers must really hold its first colour surface.
bool GfxDeviceGLES::IsActiveSetup(const RenderTargetSetup& setup)
{
    const RenderTargetSetup& a = m_ActiveTargets;
    if (setup.colorCount != a.colorCount || setup.depth != a.depth || setup.mipLevel != a.mipLevel ||
        setup.cubemapFace != a.cubemapFace || setup.depthSlice != a.depthSlice || setup.flags != a.flags ||
        setup.depthLoadAction != a.depthLoadAction || setup.depthStoreAction != a.depthStoreAction)
        return false;
    for (int32_t i = 0; i < kMaxColorRenderTargets; ++i)
        if (setup.color[i] != a.color[i] || setup.colorLoadAction[i] != a.colorLoadAction[i] ||
            setup.colorStoreAction[i] != a.colorStoreAction[i])
            return false;
    // A load action of 2 (contents not needed) is consumed by the bind it asks for, and the framebuffers
    // may have fallen back to the back buffer after a lost context: neither is a setup that is still in place.
    if (setup.depthLoadAction == 2)
        return false;
    for (int32_t i = 0; i < kMaxColorRenderTargets; ++i)
        if (setup.colorLoadAction[i] == 2)
            return false;
    const RenderSurface* color0 = a.color[0];
    // The framebuffer set keeps pointers to the GL parts of the records, so comparing addresses is
    // enough to recognise the surface.
    const RenderSurfaceGLES* bound = FB().ActiveSet().color[0];
    return color0->isBackBuffer ? bound == FB().BackBufferSet().color[0] : bound == &SurfaceRecordOf(color0)->gl;
}

// Fills in missing targets, skips a setup that is already in place, and otherwise stores it and
// hands the attachments to FB().
void GfxDeviceGLES::SetRenderTargets(const RenderTargetSetup& requested)
{
    RenderTargetSetup setup = requested;
    // The defaults go in before the comparison, so an empty request matches a back buffer setup
    // stored earlier. A missing depth becomes the back buffer's depth only next to the back
    // buffer's colour; a texture target without depth stays without it.
    if (setup.colorCount <= 0 || setup.color[0] == nullptr)
    {
        setup.colorCount = 1;
        setup.color[0] = GetBackBufferColorSurface();
    }
    if (setup.depth == nullptr)
        setup.depth = setup.color[0]->isBackBuffer ? GetBackBufferDepthSurface() : nullptr;
    const RenderSurface* sized = setup.color[0];
    const RectInt full{0, 0, sized->width, sized->height};
    if ((setup.flags & kRenderTargetForce) == 0 && IsActiveSetup(setup))
    {
        // The framebuffers hold this setup already; only the full-target viewport and scissor a
        // hand-over sets are set again.
        m_Viewport = full;
        FB().SetViewport(RectGLES{full.x, full.y, full.width, full.height});
        FB().SetScissor(RectGLES{full.x, full.y, full.width, full.height});
        return;
    }
    GetFrameStats().AddRenderTargetChange();
    m_ActiveTargets = setup;
    // The force flag belongs to this one call. If it were kept, the flags of the same setup
    // requested without it would differ, and IsActiveSetup would not match.
    m_ActiveTargets.flags &= ~kRenderTargetForce;
    RenderSurface* color0 = m_ActiveTargets.color[0];
    if (color0->isBackBuffer)
    {
        FB().ActivateSetKind(0, setup.colorLoadAction[0] == 2);
    }
    else
    {
        AttachmentSetGLES set;
        set.colorCount = std::clamp(m_ActiveTargets.colorCount, 1, kMaxColorAttachmentsGLES);
        // Empty colour slots inside the count stay null in the set, so the later attachments keep
        // their positions.
        for (int32_t i = 0; i < set.colorCount; ++i)
            if (RenderSurface* c = m_ActiveTargets.color[i])
            {
                set.color[i] = &SurfaceRecordOf(c)->gl;
                // The load action is written into the surface's own record, through the pointer in
                // the set. Other load actions leave the record as it is.
                if (setup.colorLoadAction[i] == 2)
                    set.color[i]->loadAction = 2;
            }
        if (m_ActiveTargets.depth != nullptr && !m_ActiveTargets.depth->isBackBuffer)
        {
            set.depth = &SurfaceRecordOf(m_ActiveTargets.depth)->gl;
            if (setup.depthLoadAction == 2)
                set.depth->loadAction = 2;
        }
        set.mipLevel = setup.mipLevel;
        set.cubeFace = setup.cubemapFace;
        FB().ActivateSet(set);
    }
    // Keeps what GetViewport reports in step with the full-target viewport that comes with the new
    // setup.
    m_Viewport = full;
}

// Resolves the samples of one colour surface into the texture of another. The area is the smaller
// of both widths and heights: 1024 by 768 into 512 by 512 copies 512 by 512, without scaling.
void GfxDeviceGLES::ResolveColorSurface(RenderSurface* source, RenderSurface* destination)
{
    if (source == nullptr || destination == nullptr)
        return;
    if (!source->isColor || !destination->isColor)
    {
        ReportLogEntry("RenderTexture: Resolving non-color surfaces.", 0, "", 0, kLogModeWarning, 0, 0);
        return;
    }
    // The samples live in the source's renderbuffer and land in the destination's texture.
    const TextureRecordGLES* target = FindTextureRecord(destination->textureID);
    if (target == nullptr || target->glName == 0 || SurfaceRecordOf(source)->gl.renderbuffer == 0)
    {
        ReportLogEntry("RenderTexture: Resolving NULL buffers.", 0, "", 0, kLogModeWarning, 0, 0);
        return;
    }
    // Both framebuffers are looked up by the GL part of the surface and made on first use. The
    // copy disturbs the bindings, hence the MarkDirty at the end.
    const uint32_t from = FB().GetOrCreateFramebufferForColor(&SurfaceRecordOf(source)->gl);
    const uint32_t to = FB().GetOrCreateFramebufferForColor(&SurfaceRecordOf(destination)->gl);
    m_Api.CopyFramebuffer(from, 1, to, std::min(source->width, destination->width),
                          std::min(source->height, destination->height), 0);
    FB().MarkDirty();
}

// Copies depth from the framebuffer that is active now, not from the first argument, which is
// ignored. A colour destination is left untouched.
void GfxDeviceGLES::CopyRenderSurface(RenderSurface*, RenderSurface* destination)
{
    if (destination == nullptr || destination->isColor)
        return;
    // The pending target has to be bound first, because BoundFramebuffer is the source of the
    // copy.
    ApplyPendingFramebufferWork();
    const uint32_t to = FB().GetOrCreateFramebufferForDepth(&SurfaceRecordOf(destination)->gl);
    m_Api.CopyFramebuffer(FB().BoundFramebuffer(), 1, to, destination->width, destination->height,
                          kBlitMaskDepthGLES);
    // The blit left other framebuffers bound: the active target is bound again before the next use.
    FB().MarkDirty();
}

// Zero invalidates the first colour attachment, and any other value the depth attachment.
void GfxDeviceGLES::InvalidateAttachment(int32_t depth)
{
    ApplyPendingFramebufferWork();
    bool color[kMaxColorAttachmentsGLES] = {};
    color[0] = depth == 0;
    FB().InvalidateAttachments(color, depth != 0);
}

void GfxDeviceGLES::DiscardContents(RenderSurface*& surface)
{
    // This just marks the surface's record; no pixels are touched here.
    if (surface != nullptr)
        FB().MarkContentsNotNeeded(SurfaceRecordOf(surface)->gl);
}

RenderSurface* GfxDeviceGLES::GetActiveRenderColorSurface(int32_t index) const
{
    // A slot inside the count can still be null, so callers have to check the result even for a
    // valid index.
    if (index < 0 || index >= std::min(m_ActiveTargets.colorCount, kMaxColorRenderTargets))
        return nullptr;
    return m_ActiveTargets.color[index];
}

RenderSurface* GfxDeviceGLES::GetActiveRenderDepthSurface() const
{
    return m_ActiveTargets.depth;
}

int32_t GfxDeviceGLES::GetActiveRenderTargetCount() const
{
    return m_ActiveTargets.colorCount;
}

// Reads a rectangle of a framebuffer as tightly packed RGBA bytes, so `rgba32` must hold width *
// height * 4 bytes. It does not check the rectangle against the framebuffer; its callers do that.
bool GfxDeviceGLES::ReadPixelsOfFramebuffer(uint32_t framebuffer, int32_t x, int32_t y, int32_t width,
                                            int32_t height, uint8_t* rgba32)
{
    if (rgba32 == nullptr || width <= 0 || height <= 0)
        return false;
    // GL reads no pixels of a multisampled framebuffer (a shell's anti-aliased back buffer): its samples
    // resolve into a single-sample framebuffer first, over the same rectangle as a resolving blit requires,
    // and the pixels are read from there.
    GLint samples = 0;
    if (m_Level >= kContextLevelES30)
    {
        // GL_SAMPLES describes the framebuffer bound for drawing, so this one is bound there
        // before the query. Below ES 3.0 the count stays 0 and the pixels are read directly.
        m_Api.BindFramebuffer(0, framebuffer);
        m_Api.glGetIntegerv(GL_SAMPLES, &samples);
    }
    uint32_t resolved = 0, resolvedColor = 0;
    if (samples > 1)
    {
        // The temporary buffer starts at 0, 0 and reaches to the far corner, so the rectangle
        // keeps its coordinates: x 100 and width 50 need a width of 150.
        resolvedColor = m_Api.CreateRenderbuffer(1, kRowRGBA8, x + width, y + height);
        resolved = m_Api.GenFramebuffer();
        m_Api.BindFramebuffer(0, resolved);
        m_Api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                        resolvedColor);
        m_Api.BindFramebuffer(1, framebuffer);
        m_Api.glBlitFramebuffer(x, y, x + width, y + height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT,
                                GL_NEAREST);
    }
    m_Api.BindFramebuffer(1, samples > 1 ? resolved : framebuffer);
    // With an alignment of 1, GL adds no padding at the end of a row.
    m_Api.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    m_Api.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    if (samples > 1)
    {
        m_Api.DeleteFramebuffer(resolved, 0);
        m_Api.DeleteRenderbuffer(resolvedColor);
    }
    FB().MarkDirty();
    return true;
}

// Reads from the active render target and refuses a rectangle that is not fully inside it.
bool GfxDeviceGLES::ReadbackImage(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32)
{
    const int32_t targetWidth = GetCurrentTargetWidth();
    const int32_t targetHeight = GetCurrentTargetHeight();
    // The size is subtracted from the target instead of being added to x or y, so a huge x cannot
    // overflow the sum and pass the test.
    if (rgba32 == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || x > targetWidth - width ||
        y > targetHeight - height)
        return false;
    ApplyPendingFramebufferWork();
    return ReadPixelsOfFramebuffer(FB().BoundFramebuffer(), x, y, width, height, rgba32);
}

// Reads the back buffer's framebuffer whatever target is active, so the limits are the back
// buffer's size.
bool GfxDeviceGLES::CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32)
{
    if (rgba32 == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || x > m_BackBufferWidth - width ||
        y > m_BackBufferHeight - height)
        return false;
    return ReadPixelsOfFramebuffer(m_BackBufferFramebuffer, x, y, width, height, rgba32);
}

namespace
{
// What a copy between two formats depends on: the copy class (0 normalised colour, 1 float or half float,
// 2 integer, 3 depth or stencil), the colour channels and alpha the swizzle preset shows.
struct GrabFormat
{
    int32_t copyClass = 0;
    int32_t colours = 0;
    bool alpha = false;
    // Stays false for a row without an internal format or with swizzle preset 0;
    // GrabCopyCompatible then refuses a texture copy below the desktop levels.
    bool channels = false;
    bool isFloat = false;
};

// Sums up a format row for the copy decision. Depth and stencil are tested before float, so a
// float depth format lands in class 3 and not in class 1.
GrabFormat GrabFormatOf(const FormatDescGLES& row)
{
    GrabFormat f;
    f.isFloat = IsFloatOrHalfFormat(row);
    f.copyClass = (row.flags & (kFormatDepth | kFormatStencil)) != 0 ? 3
                  : f.isFloat                                        ? 1
                  : IsIntegerFormat(row)                             ? 2
                                                                     : 0;
    // Both tables are indexed by the swizzle preset. Preset 7 shows alpha without colour, and a
    // preset beyond the tables is treated as 4, which is three colours with alpha.
    static const int8_t kColours[9] = {0, 1, 2, 3, 3, 3, 3, 0, 3};
    static const bool kAlpha[9] = {false, false, false, false, true, false, true, true, true};
    const uint32_t preset = row.swizzle < 9 ? row.swizzle : 4;
    f.colours = kColours[preset];
    f.alpha = kAlpha[preset];
    f.channels = row.internalFormat != 0 && preset != 0;
    return f;
}

// A texture copy (glCopyTexSubImage2D) takes the destination's channels from the source's: the same class,
// and below the desktop levels no float format, channels on both sides, and every channel the destination
// has present in the source.
bool GrabCopyCompatible(const GrabFormat& source, const GrabFormat& destination, bool desktop)
{
    if (source.copyClass != destination.copyClass)
        return false;
    if (desktop)
        return true;
    if (source.isFloat || destination.isFloat || !source.channels || !destination.channels)
        return false;
    if (source.colours == 0 && !source.alpha)
        return false;
    // A source with three colours and alpha can fill a destination without alpha, but not the
    // other way round, because the missing alpha has no source.
    return destination.colours <= source.colours && (!destination.alpha || source.alpha);
}
} // namespace

// Copies a rectangle of the active target into the origin of a render texture. It resolves
// multisampled contents first, then takes the first way that fits the two formats: a texture copy,
// a blit, or a read and upload through memory. If none fits, it logs an error.
void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurface* color, RenderSurface*, int32_t x, int32_t y,
                                          int32_t width, int32_t height)
{
    if (color == nullptr || color->isBackBuffer || !color->textureID.IsValid())
        return;
    const TextureRecordGLES* record = FindTextureRecord(color->textureID);
    if (record == nullptr || record->glName == 0)
        return;
    ApplyPendingFramebufferWork();
    const GraphicsCapsGLES& caps = m_Api.GetCaps();
    const FormatTableGLES& formats = m_Api.Translate().formats;
    RenderSurface* active =
        m_ActiveTargets.color[0] != nullptr ? m_ActiveTargets.color[0] : GetBackBufferColorSurface();
    const RenderSurfaceGLES& sourceGL = SurfaceRecordOf(active)->gl;
    const int32_t sourceWidth = GetCurrentTargetWidth(), sourceHeight = GetCurrentTargetHeight();
    // A row of 0 means the format is not recorded, and RGBA8 is assumed for it on both sides.
    const int32_t sourceRow = sourceGL.formatRow != 0 ? sourceGL.formatRow : kRowRGBA8;
    const int32_t destinationRow = record->formatRow != 0 ? record->formatRow : kRowRGBA8;
    const GrabFormat sourceFormat = GrabFormatOf(formats.FormatRow(sourceRow));
    const GrabFormat destinationFormat = GrabFormatOf(formats.FormatRow(destinationRow));
    // The rectangle is limited by the texture's size, since it is written from 0, 0. A rectangle
    // with nothing left returns before anything is bound.
    width = std::min(width, record->width);
    height = std::min(height, record->height);
    if (width <= 0 || height <= 0)
        return;

    // The bound draw framebuffer is what is read.
    const uint32_t drawn = FB().BoundFramebuffer();
    uint32_t readFrom = drawn;
    m_Api.BindFramebuffer(1, drawn);
    GLint samples = 0;
    // The sample count of the back buffer is asked from GL; for other surfaces it was stored when
    // they were created.
    if (active->isBackBuffer)
        m_Api.glGetIntegerv(GL_SAMPLES, &samples);
    else
        samples = sourceGL.samples;
    const bool desktop = IsLevelDesktopCore(m_Level);
    const uint32_t destinationFB = FB().GetOrCreateFramebufferForColor(&SurfaceRecordOf(color)->gl);

    // GL copies nothing out of a multisampled framebuffer: its samples resolve first, straight into the
    // destination when it takes the whole source in the source's own format, else into a single-sample
    // framebuffer of the source's size and format that the copy then reads.
    uint32_t tempFB = 0, tempColor = 0;
    if (samples > 1 && caps.hasMultisample && !caps.hasMultisampledRenderToTexture && caps.hasFramebufferBlit)
    {
        ImmediateBarrier(kBarrierFramebuffer, record->lastWrite);
        const int32_t whole[4] = {0, 0, sourceWidth, sourceHeight};
        // The direct way needs the whole source and equal formats, as a resolving blit neither
        // scales nor converts.
        if (x == 0 && y == 0 && width == sourceWidth && height == sourceHeight && sourceRow == destinationRow)
        {
            m_Api.Blit(drawn, 1, destinationFB, 0, whole, whole, 0);
            FB().MarkDirty();
            return;
        }
        // The temporary buffer has the size of the whole source, so x and y address the same
        // pixels in it as in the original.
        tempColor = m_Api.CreateRenderbuffer(1, sourceRow, sourceWidth, sourceHeight);
        tempFB = m_Api.GenFramebuffer();
        m_Api.BindFramebuffer(0, tempFB);
        m_Api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                        tempColor);
        m_Api.Blit(drawn, 1, tempFB, 0, whole, whole, 0);
        readFrom = tempFB;
    }

    // Making the destination framebuffer or resolving may have changed the read binding, so it is
    // set again before the copy.
    m_Api.BindFramebuffer(1, readFrom);
    m_Api.BindTextureForUnit(m_LayerState, record->glName, 2, 0, 4);
    ImmediateBarrier(kBarrierTextureUpdate, record->lastWrite);
    if (GrabCopyCompatible(sourceFormat, destinationFormat, desktop))
        m_Api.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    else if (caps.hasFramebufferBlit && sourceFormat.copyClass == destinationFormat.copyClass)
    {
        // The rectangles are x, y, width, height, not two corners. Both have the same size, so
        // nothing is scaled.
        const int32_t from[4] = {x, y, width, height};
        const int32_t to[4] = {0, 0, width, height};
        m_Api.Blit(readFrom, 1, destinationFB, 0, from, to, 0);
    }
    else if (sourceFormat.copyClass == 0 && (destinationRow == kRowRGBA8 || destinationFormat.isFloat))
    {
        // Read as bytes and upload: the one read every driver offers. A float destination takes the bytes
        // as floats of its own channels.
        ImmediateBarrier(kBarrierPixelBuffer, record->lastWrite);
        const size_t texels = size_t(width) * size_t(height);
        // Four bytes per texel are read whatever the destination holds; the upload below picks the
        // channels it needs.
        std::vector<uint8_t> pixels(texels * 4);
        m_Api.BindFramebuffer(1, readFrom);
        m_Api.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        m_Api.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        m_Api.BindTextureForUnit(m_LayerState, record->glName, 2, 0, 4);
        m_Api.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (destinationRow == kRowRGBA8)
            m_Api.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                                  pixels.data());
        else
        {
            const FormatDescGLES& row = formats.FormatRow(destinationRow);
            const size_t channels = row.format == GL_RED   ? 1
                                    : row.format == GL_RG  ? 2
                                    : row.format == GL_RGB ? 3
                                                           : 4;
            std::vector<float> values(texels * channels);
            for (size_t t = 0; t < texels; ++t)
                for (size_t c = 0; c < channels; ++c)
                    values[t * channels + c] = float(pixels[t * 4 + c]) / 255.0f;
            m_Api.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, row.format, GL_FLOAT, values.data());
        }
    }
    else
    {
        // The text has 35 characters and an int adds at most 11, so 64 bytes hold it with its
        // terminator.
        char text[64];
        std::snprintf(text, sizeof(text), "Unsupported render texture format :%d", destinationRow);
        ReportLogEntry(text, 0, "", __LINE__, kLogModeError, 0, 0);
    }
    // The temporary objects are released on the way out of each copy branch, including the
    // unsupported one; the direct resolve returned before they were made.
    if (tempFB != 0)
    {
        m_Api.DeleteFramebuffer(tempFB, 0);
        m_Api.DeleteRenderbuffer(tempColor);
    }
    // The read binding was changed above, so the active target has to be bound again before the
    // next draw.
    FB().MarkDirty();
}
