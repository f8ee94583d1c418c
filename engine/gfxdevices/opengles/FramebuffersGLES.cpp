/*
 * Binds, checks, blits and deletes GL framebuffers behind a cache of the bound names, and maps
 * attachment sets to framebuffers for one context at a time. ActivateSet stores a set, looks up or
 * builds its framebuffer and marks the state dirty; the GL bind waits until
 * ApplyPendingLoadActions, which Clear also runs first. That step binds the set, applies viewport
 * and scissor, generates mipmaps for surfaces listed earlier and consumes the load actions. When a
 * surface is destroyed, the current context drops its framebuffers at once, while the other
 * contexts queue the ids and delete theirs in RestoreAfterContextSwitch. ContextMapGLES owns the
 * per-context records and tracks the main and the current one.
 */
#include "engine/gfxdevices/opengles/FramebuffersGLES.h"

#include "engine/core/utilities/Logging.h"
#include "engine/gfxdevices/opengles/DeviceStateGLES.h"
#include "engine/gfxdevices/opengles/FormatsGLES.h"
#include "engine/gfxdevices/opengles/TranslateGLES.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#ifndef GL_SCALED_RESOLVE_NICEST_EXT
// Supplied for GL headers without the extension; Blit uses it as the filter when a multisampled
// source is also scaled.
#define GL_SCALED_RESOLVE_NICEST_EXT 0x90BB
#endif

// ---- Function table: framebuffers and renderbuffers ----

uint32_t FunctionTableGLES::GenFramebuffer()
{
    // GL only reserves a name here; the framebuffer object comes into being at its first bind,
    // which GetOrCreateFramebuffer does right after.
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    return name;
}

// Answers from the cache without asking GL. The result can be kInvalidNameGLES when the binding is
// unknown, so callers test for that before restoring it.
uint32_t FunctionTableGLES::GetBoundFramebuffer(int32_t targetIndex) const
{
    return targetIndex == 0 ? m_Cache.drawFramebuffer : m_Cache.readFramebuffer;
}

// Index 0 is the draw binding and 1 the read binding; other values are ignored. Repeated binds are
// filtered through the cache, so a framebuffer bound with a direct GL call would leave the cache
// wrong and later binds could be skipped.
void FunctionTableGLES::BindFramebuffer(int32_t targetIndex, uint32_t framebuffer)
{
    if (targetIndex != 0 && targetIndex != 1)
        return;
    const uint32_t cached = targetIndex == 0 ? m_Cache.drawFramebuffer : m_Cache.readFramebuffer;
    if (SameNameGLES(cached, framebuffer))
        return;
    const GLenum target = m_Translate->framebufferTargets[targetIndex];
    // Where the translated target is GL_FRAMEBUFFER, one GL call changes both bindings, so both
    // cached names must follow. Index 1 with that target, for example, passes both tests and
    // updates draw and read alike.
    if (target == GL_FRAMEBUFFER || targetIndex == 0)
        m_Cache.drawFramebuffer = framebuffer;
    if (target == GL_FRAMEBUFFER || targetIndex == 1)
        m_Cache.readFramebuffer = framebuffer;
    glBindFramebuffer(target, framebuffer);
}

namespace
{
const char* FramebufferStatusText(GLenum status)
{
    switch (status)
    {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        return "INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        return "INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS:
        return "INCOMPLETE_DIMENSIONS";
    case 0x8CDA:
        return "INCOMPLETE_FORMATS";
    case 0x8CDB:
        return "INCOMPLETE_DRAW_BUFFER";
    case 0x8CDC:
        return "INCOMPLETE_READ_BUFFER";
    case GL_FRAMEBUFFER_UNSUPPORTED:
        return "UNSUPPORTED";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
        return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
    default:
        return "unknown error";
    }
}

const char* AttachmentTypeText(GLint type)
{
    if (type == GL_RENDERBUFFER)
        return "GL_RENDERBUFFER";
    if (type == GL_TEXTURE)
        return "GL_TEXTURE";
    return "GL_NONE";
}
} // namespace

// Queries whatever is bound to GL_FRAMEBUFFER, so the failing framebuffer must still be bound, as
// CheckFramebuffer ensures. Empty attachments are left out of the text.
std::string FunctionTableGLES::DescribeFramebuffer(GLenum status)
{
    char line[256];
    std::snprintf(line, sizeof(line), "Framebuffer fail: %s\nDetailed description:\n",
                  FramebufferStatusText(status));
    std::string text = line;
    // A negative index selects a format without an attachment number. The format string and the
    // sign of the index must agree, or snprintf reads the wrong arguments.
    auto describe = [&](GLenum attachment, const char* format, int index)
    {
        GLint name = 0, type = GL_NONE;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        if (name == 0)
            return;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (index >= 0)
            std::snprintf(line, sizeof(line), format, index, AttachmentTypeText(type), name);
        else
            std::snprintf(line, sizeof(line), format, AttachmentTypeText(type), name);
        text += line;
    };
    const int32_t colors = std::min(std::max(m_Caps->colorAttachmentCount, 0), 8);
    for (int32_t i = 0; i < colors; ++i)
        describe(GL_COLOR_ATTACHMENT0 + i, "GL_COLOR_ATTACHMENT%d Type:%s Value:%d\n", i);
    describe(GL_DEPTH_ATTACHMENT, "GL_DEPTH_ATTACHMENT Type:%s Value:%d\n", -1);
    describe(GL_STENCIL_ATTACHMENT, "GL_STENCIL_ATTACHMENT Type:%s Value:%d\n", -1);
    return text;
}

// Completeness can only be asked of a bound framebuffer, so the draw binding is borrowed for the
// test and given back afterwards. The description is built before that, while the framebuffer is
// still bound.
bool FunctionTableGLES::CheckFramebuffer(uint32_t framebuffer, bool verbose)
{
    const uint32_t previous = m_Cache.drawFramebuffer;
    BindFramebuffer(0, framebuffer);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    const bool complete = status == GL_FRAMEBUFFER_COMPLETE;
    if (!complete && verbose)
    {
        const std::string text = DescribeFramebuffer(status);
        ReportLogEntry(text.c_str(), 0, "", __LINE__, kLogModeLog, 0, 0);
    }
    // An unknown previous binding cannot be restored; the cache then names the probed framebuffer.
    if (previous != kInvalidNameGLES)
        BindFramebuffer(0, previous);
    return complete;
}

// The caller's name is overwritten with kInvalidNameGLES, so a second call with the same variable
// returns early.
void FunctionTableGLES::DeleteFramebuffer(uint32_t& name, uint32_t replacement)
{
    if (!IsValidNameGLES(name))
        return;
    // The replacement cannot be the framebuffer that is about to go, so that case falls back to
    // the default framebuffer 0.
    if (replacement == name)
        replacement = 0;
    // GL itself drops a deleted framebuffer from its bindings and goes back to 0. Binding the
    // replacement first keeps the cached names in step with GL.
    if (m_Cache.drawFramebuffer == name)
        BindFramebuffer(0, replacement);
    if (m_Cache.readFramebuffer == name)
        BindFramebuffer(1, replacement);
    const GLuint glName = name;
    // With m_ForgetNames set, the GL delete is skipped but the name is still invalidated for the
    // caller.
    if (!m_ForgetNames)
        glDeleteFramebuffers(1, &glName);
    name = kInvalidNameGLES;
}

// OpenGL ES has no glDrawBuffer, so ES levels use the list call even for one buffer. Other levels
// use the single call for a count of 1. The setting belongs to the bound framebuffer, so that must
// be bound first.
void FunctionTableGLES::SetDrawBuffers(int32_t count, const GLenum* list)
{
    if (count <= 0)
        return;
    if (count > 1 || IsLevelES(m_Caps->level))
    {
        if (glDrawBuffers)
            glDrawBuffers(count, list);
    }
    else if (glDrawBuffer)
        glDrawBuffer(list[0]);
}

namespace
{
// The default framebuffer has no numbered colour attachments, so source 0 is read through kind 2
// whatever kind was asked for.
GLenum ReadBufferOfKind(int32_t kind, uint32_t source)
{
    return TranslateReadBuffer(source == 0 ? 2 : kind);
}
} // namespace

// Rectangles are x, y, width, height and become corner pairs for GL: {10, 20, 100, 50} is passed
// as 10, 20, 110, 70. The intermediate framebuffer is used only for a scaled multisampled blit
// that the device cannot do in one step.
void FunctionTableGLES::Blit(uint32_t source, int32_t readAttachment, uint32_t destination,
                             uint32_t intermediate, const int32_t sourceRect[4],
                             const int32_t destinationRect[4], int32_t maskKind)
{
    // Only sizes decide whether the blit scales; a different origin with the same size is a plain
    // copy.
    const bool scaled = sourceRect[2] != destinationRect[2] || sourceRect[3] != destinationRect[3];
    const uint32_t previousDraw = m_Cache.drawFramebuffer;
    const uint32_t previousRead = m_Cache.readFramebuffer;
    // GL_SAMPLES describes the draw framebuffer, so the source is bound for drawing for a moment
    // just to learn whether it is multisampled.
    BindFramebuffer(0, source);
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    const bool multisampled = samples != 0;
    if (m_Caps->restoreBindingsBeforeBlit)
    {
        BindFramebuffer(1, previousRead);
        BindFramebuffer(0, previousDraw);
    }
    // Equal sizes map texel to texel and need no filtering. The scaled resolve filter chosen below
    // is valid only with the extension; without it, the two-step branch passes its own filters and
    // ignores this one.
    GLenum filter = scaled ? GL_LINEAR : GL_NEAREST;
    if (scaled && multisampled)
        filter = GL_SCALED_RESOLVE_NICEST_EXT;

    // The read buffer is state of the framebuffer bound for reading, so it is queried ahead of the
    // read bind below and written back only once previousRead is bound again.
    GLint previousReadBuffer = GL_BACK;
    glGetIntegerv(GL_READ_BUFFER, &previousReadBuffer);
    BindFramebuffer(1, source);
    // A readAttachment of 1 leaves the source's read buffer selection as it is, and the same test
    // at the end skips the restore.
    if (readAttachment != 1 && glReadBuffer)
        glReadBuffer(ReadBufferOfKind(readAttachment, source));

    const GLbitfield mask = TranslateBlitMask(maskKind);
    const int32_t* s = sourceRect;
    const int32_t* d = destinationRect;
    if (scaled && multisampled && !m_Caps->hasScaledMultisampleBlit)
    {
        // Resolve into the intermediate framebuffer first, then scale from there.
        BindFramebuffer(0, intermediate);
        // The resolve keeps the source rectangle on both sides because a plain multisample resolve
        // cannot scale. The intermediate must therefore cover that rectangle at the same offset: a
        // 200x100 source going to 100x50 is first resolved at 200x100, then shrunk with linear
        // filtering.
        glBlitFramebuffer(s[0], s[1], s[0] + s[2], s[1] + s[3], s[0], s[1], s[0] + s[2], s[1] + s[3], mask,
                          GL_NEAREST);
        BindFramebuffer(1, intermediate);
        BindFramebuffer(0, destination);
        glBlitFramebuffer(s[0], s[1], s[0] + s[2], s[1] + s[3], d[0], d[1], d[0] + d[2], d[1] + d[3], mask,
                          GL_LINEAR);
    }
    else
    {
        BindFramebuffer(0, destination);
        glBlitFramebuffer(s[0], s[1], s[0] + s[2], s[1] + s[3], d[0], d[1], d[0] + d[2], d[1] + d[3], mask,
                          filter);
    }
    // The read framebuffer comes back before its read buffer is set, or the saved value would land
    // on the source instead. An unknown previous binding is not restored.
    if (previousRead != kInvalidNameGLES)
        BindFramebuffer(1, previousRead);
    if (readAttachment != 1 && glReadBuffer)
        glReadBuffer((GLenum)previousReadBuffer);
    if (previousDraw != kInvalidNameGLES)
        BindFramebuffer(0, previousDraw);
}

// Source and destination share one rectangle, so Blit never takes its scaled path and the
// intermediate of 0 stays unused. Without blit support nothing is copied and nothing is reported.
void FunctionTableGLES::CopyFramebuffer(uint32_t source, int32_t readAttachment, uint32_t destination,
                                        int32_t width, int32_t height, int32_t maskKind)
{
    if (!m_Caps->hasFramebufferBlit)
        return;
    const int32_t rect[4] = {0, 0, width, height};
    Blit(source, readAttachment, destination, 0, rect, rect, maskKind);
}

// A row outside the format table falls back to row 0's internal format. The GL renderbuffer
// binding is 0 on return, whatever it was before.
uint32_t FunctionTableGLES::CreateRenderbuffer(int32_t samples, int32_t row, int32_t width, int32_t height)
{
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    const GLenum internalFormat = m_Translate->formats.FormatRow(row).internalFormat;
    // Multisampling needs the sample count, the capability and the function together. A request
    // for 4 samples on a device without the capability gives single-sampled storage, with no
    // message.
    if (samples > 1 && m_Caps->hasMultisample && glRenderbufferStorageMultisample)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

// As with DeleteFramebuffer, the caller's name becomes invalid even when m_ForgetNames suppresses
// the GL delete, and invalid names are skipped, so callers need no test of their own.
void FunctionTableGLES::DeleteRenderbuffer(uint32_t& name)
{
    if (!IsValidNameGLES(name))
        return;
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    const GLuint glName = name;
    if (!m_ForgetNames)
        glDeleteRenderbuffers(1, &glName);
    name = kInvalidNameGLES;
}

// ---- Keys ----

bool FramebufferKeyGLES::operator<(const FramebufferKeyGLES& o) const
{
    // This ordering decides when two attachment sets share a framebuffer in the map, so a field
    // left out here would merge sets that differ in it. Only colour slots below count take part;
    // what lies in the rest has no influence.
    if (count != o.count)
        return count < o.count;
    for (int32_t i = 0; i < count && i < kMaxColorAttachmentsGLES; ++i)
    {
        if (colorTexture[i] != o.colorTexture[i])
            return colorTexture[i] < o.colorTexture[i];
        if (colorRenderbuffer[i] != o.colorRenderbuffer[i])
            return colorRenderbuffer[i] < o.colorRenderbuffer[i];
    }
    if (hasDepth != o.hasDepth)
        return hasDepth < o.hasDepth;
    // Both keys have the same hasDepth here, so the depth and stencil names matter only when both
    // carry a depth surface.
    if (hasDepth)
    {
        if (depthRenderbuffer != o.depthRenderbuffer)
            return depthRenderbuffer < o.depthRenderbuffer;
        if (depthTexture != o.depthTexture)
            return depthTexture < o.depthTexture;
        if (stencilRenderbuffer != o.stencilRenderbuffer)
            return stencilRenderbuffer < o.stencilRenderbuffer;
    }
    // The same textures at another level, layer or face need another framebuffer: texture 7 at
    // level 0 and at level 1 make two entries.
    if (mipLevel != o.mipLevel)
        return mipLevel < o.mipLevel;
    if (layer != o.layer)
        return layer < o.layer;
    return cubeFace < o.cubeFace;
}

// Id 0 means no texture. Without the early return, a texture-less surface would match each slot
// that holds a renderbuffer instead.
bool FramebufferKeyGLES::HasColorTexture(uint32_t textureID) const
{
    if (textureID == 0)
        return false;
    for (int32_t i = 0; i < count && i < kMaxColorAttachmentsGLES; ++i)
        if (colorTexture[i] == textureID)
            return true;
    return false;
}

// Looks in the colour slots as well as the depth and stencil names. An invalid name never matches,
// since unused slots may hold one too.
bool FramebufferKeyGLES::HasRenderbuffer(uint32_t renderbuffer) const
{
    if (!IsValidNameGLES(renderbuffer))
        return false;
    for (int32_t i = 0; i < count && i < kMaxColorAttachmentsGLES; ++i)
        if (colorRenderbuffer[i] == renderbuffer)
            return true;
    return hasDepth && (depthRenderbuffer == renderbuffer || stencilRenderbuffer == renderbuffer);
}

// Tells whether a framebuffer built from this key uses any GL object of the surface. Textures are
// compared by engine id, not by GL name, and a surface without ids or renderbuffers matches
// nothing.
bool FramebufferKeyGLES::References(const RenderSurfaceGLES& s) const
{
    if (HasColorTexture(s.textureID) || HasRenderbuffer(s.renderbuffer))
        return true;
    if (!hasDepth)
        return false;
    return (s.textureID != 0 && depthTexture == s.textureID) || HasRenderbuffer(s.stencilRenderbuffer);
}

// The key copies ids and names out of the surfaces, so it stays usable after a surface record is
// gone. The pointers in the set must still be live while it is built.
FramebufferKeyGLES BuildFramebufferKey(const AttachmentSetGLES& set)
{
    FramebufferKeyGLES key;
    key.count = std::clamp(set.colorCount, 0, kMaxColorAttachmentsGLES);
    // A lone missing or placeholder colour is treated as no colour, which makes the set
    // depth-only. With two or more colours an empty slot is kept, so that the later attachments
    // hold their positions.
    if (key.count == 1 && (set.color[0] == nullptr || set.color[0]->IsPlaceholder()))
        key.count = 0;
    for (int32_t i = 0; i < key.count; ++i)
    {
        if (const RenderSurfaceGLES* c = set.color[i])
        {
            key.colorTexture[i] = c->textureID;
            key.colorRenderbuffer[i] = c->renderbuffer;
        }
    }
    const RenderSurfaceGLES* d = set.depth;
    // A placeholder depth surface counts as no depth, matching the test GetOrCreateFramebuffer
    // makes before attaching.
    key.hasDepth = d != nullptr && !d->IsPlaceholder();
    if (key.hasDepth)
    {
        key.depthTexture = d->textureID;
        key.depthRenderbuffer = d->renderbuffer;
        key.stencilRenderbuffer = d->stencilRenderbuffer;
    }
    key.mipLevel = set.mipLevel;
    key.layer = set.layer;
    key.cubeFace = set.cubeFace;
    return key;
}

// ---- Device side: texture names and the mipmap list ----

uint32_t SurfaceDeviceGLES::FindTexture(uint32_t textureID, int32_t* dimension) const
{
    // Id 0 and unknown ids give 0 and leave the caller's dimension untouched.
    auto it = m_Textures.find(textureID);
    if (textureID == 0 || it == m_Textures.end())
        return 0;
    if (dimension)
        *dimension = it->second.dimension;
    return it->second.name;
}

void SurfaceDeviceGLES::InsertTexture(uint32_t textureID, uint32_t glName, int32_t dimension)
{
    // An existing record under this id is replaced; its GL texture is not deleted here.
    m_Textures[textureID] = TextureRecord{glName, dimension};
}

void SurfaceDeviceGLES::EraseTexture(uint32_t textureID)
{
    m_Textures.erase(textureID);
}

// The list holds plain pointers, so a surface must be taken out before its record is freed, which
// OnSurfaceDestroyed does. Duplicates are not filtered.
void SurfaceDeviceGLES::AddToMipmapList(RenderSurfaceGLES* surface)
{
    m_MipmapList.push_back(surface);
}

// Removes each occurrence of the pointer, and does nothing when the surface is not listed.
void SurfaceDeviceGLES::RemoveFromMipmapList(const RenderSurfaceGLES* surface)
{
    m_MipmapList.erase(std::remove(m_MipmapList.begin(), m_MipmapList.end(), surface), m_MipmapList.end());
}

// The name is looked up afresh for each surface, so one whose texture has been erased since it was
// listed is skipped. The list is empty afterwards.
void SurfaceDeviceGLES::GenerateListedMipmaps()
{
    for (RenderSurfaceGLES* surface : m_MipmapList)
    {
        const uint32_t name = FindTexture(surface->textureID);
        if (IsValidNameGLES(name))
            m_Table.GenerateMipmaps(name, surface->dimension);
    }
    m_MipmapList.clear();
}

// Frees the texture through the id map and then the two renderbuffers, whose names in the surface
// become invalid. The surface keeps its textureID, but FindTexture gives 0 for it from here on.
void ReleaseSurfaceObjects(FunctionTableGLES& table, SurfaceDeviceGLES& device, RenderSurfaceGLES& surface)
{
    uint32_t texture = device.FindTexture(surface.textureID);
    if (texture != 0)
    {
        table.DeleteTexture(texture);
        device.EraseTexture(surface.textureID);
    }
    table.DeleteRenderbuffer(surface.renderbuffer);
    table.DeleteRenderbuffer(surface.stencilRenderbuffer);
}

// ---- Framebuffer state of one context ----

namespace
{
void ResetDefaultSurface(RenderSurfaceGLES& surface, bool color)
{
    surface = RenderSurfaceGLES();
    surface.samples = 1;
    surface.dimension = 2;
    surface.colorFlag = color ? 1 : 0;
    surface.stencilFlag = 1;
}

bool IsDepthFormatRow(const FunctionTableGLES& table, int32_t row)
{
    // Row 0 is also the fallback for unknown formats, so it is not accepted as a depth format
    // whatever its flags say.
    return row != 0 && (table.Translate().formats.FormatRow(row).flags & kFormatDepth) != 0;
}
} // namespace

FramebufferStateGLES::FramebufferStateGLES(SurfaceDeviceGLES& device, ContextDataGLES* owner)
    : m_Device(device), m_Table(device.Table()), m_Owner(owner)
{
    // A usable back-buffer set from the start: the default framebuffer 0 until the device hands its own.
    ResetDefaultSurface(m_DefaultColor, true);
    ResetDefaultSurface(m_DefaultDepth, false);
    RegisterBackBuffer(0);
    m_CurrentSet = m_BackBufferSet;
    m_ActiveSet = m_BackBufferSet;
}

FramebufferStateGLES::~FramebufferStateGLES() = default;

// The set points at this object's own default surfaces, so the object must stay at one address.
// Entering the given framebuffer in the cache lets GetOrCreateFramebuffer find it for the back
// buffer instead of generating a new one.
void FramebufferStateGLES::RegisterBackBuffer(uint32_t defaultFramebuffer)
{
    m_BackBufferSet = AttachmentSetGLES();
    m_BackBufferSet.color[0] = &m_DefaultColor;
    m_BackBufferSet.depth = &m_DefaultDepth;
    m_BackBufferSet.colorCount = 1;
    m_BackBufferSet.mipLevel = 0;
    m_BackBufferSet.cubeFace = -1;
    m_Cache[BuildFramebufferKey(m_BackBufferSet)] = defaultFramebuffer;
    m_DefaultFramebuffer = defaultFramebuffer;
}

// The default surfaces are reset in place: pointers handed out earlier stay valid but now see the
// reset values. Either output pointer may be null.
void FramebufferStateGLES::InitBackBuffer(RenderSurfaceGLES** outColor, RenderSurfaceGLES** outDepth,
                                          uint32_t defaultFramebuffer)
{
    ResetDefaultSurface(m_DefaultColor, true);
    ResetDefaultSurface(m_DefaultDepth, false);
    RegisterBackBuffer(defaultFramebuffer);
    if (outColor)
        *outColor = &m_DefaultColor;
    if (outDepth)
        *outDepth = &m_DefaultDepth;
}

// The records are copied into the members, so sets already pointing at the default surfaces see
// the new values without being changed.
void FramebufferStateGLES::SetBackBufferSurfaces(const RenderSurfaceGLES& color,
                                                 const RenderSurfaceGLES& depth, uint32_t defaultFramebuffer)
{
    m_DefaultColor = color;
    m_DefaultDepth = depth;
    RegisterBackBuffer(defaultFramebuffer);
}

// An entry with the same key is overwritten, and the framebuffer it named is not deleted.
void FramebufferStateGLES::RegisterFramebuffer(const AttachmentSetGLES& set, uint32_t framebuffer)
{
    m_Cache[BuildFramebufferKey(set)] = framebuffer;
}

// Looks up without creating. A result of 0 means either that the set is not cached or that it maps
// to the default framebuffer 0.
uint32_t FramebufferStateGLES::FindFramebuffer(const AttachmentSetGLES& set) const
{
    auto it = m_Cache.find(BuildFramebufferKey(set));
    return it == m_Cache.end() ? 0 : it->second;
}

uint32_t FramebufferStateGLES::GetOrCreateFramebuffer(const AttachmentSetGLES& set)
{
    // 1. Found again through its key.
    const FramebufferKeyGLES key = BuildFramebufferKey(set);
    // A hit is returned as it was built. Sample count, dimension and format row are not part of
    // the key, so a change in those alone does not lead to a new framebuffer.
    auto found = m_Cache.find(key);
    if (found != m_Cache.end())
        return found->second;

    FunctionTableGLES& t = m_Table;
    const GraphicsCapsGLES& caps = t.GetCaps();
    // 2. A new framebuffer, bound while it is put together.
    const uint32_t framebuffer = t.GenFramebuffer();
    const GLenum target = caps.framebufferAttachTarget;
    const uint32_t previous = t.GetBoundFramebuffer(0);
    // The attach calls below act on the bound framebuffer, so it has to be bound before the first
    // of them; the previous name was saved just above.
    t.BindFramebuffer(0, framebuffer);

    // 3. Colours.
    const int32_t count = std::clamp(set.colorCount, 0, kMaxColorAttachmentsGLES);
    bool mipLevelWarned = false;
    for (int32_t i = 0; i < count; ++i)
    {
        const RenderSurfaceGLES* c = set.color[i];
        if (c == nullptr || c->IsPlaceholder())
            continue;
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + i;
        const uint32_t texture = m_Device.FindTexture(c->textureID);
        // A texture takes precedence when a surface has both. Without a known texture, or with
        // format row 0, the renderbuffer is attached.
        if (texture == 0 || c->formatRow == 0)
        {
            t.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, c->renderbuffer);
            continue;
        }
        // A device that cannot render to other levels falls back to level 0, but the key keeps the
        // level asked for. Asking for level 2 there makes its own cache entry, whose framebuffer
        // draws into level 0.
        int32_t level = set.mipLevel;
        if (level != 0 && !caps.hasRenderToMipLevels)
        {
            // Said once for the framebuffer, however many of its colours ask for the level.
            if (!mipLevelWarned)
                ReportLogEntry(
                    "Warning: Rendering to mipmap levels other than zero is not supported on this device", 0,
                    "", __LINE__, kLogModeWarning, 0, 0);
            mipLevelWarned = true;
            level = 0;
        }
        if (c->dimension == 3 || c->dimension == 5)
        {
            // Layer -1 attaches the whole texture as a layered target where the function exists.
            // Otherwise max(-1, 0) gives layer 0, and a layer of 3 attaches just that slice.
            if (set.layer == -1 && t.glFramebufferTexture)
                t.glFramebufferTexture(target, attachment, texture, level);
            else
                t.glFramebufferTextureLayer(target, attachment, texture, level, std::max(set.layer, 0));
        }
        else if (c->dimension == 4)
        {
            // Face -1, which the single-surface helpers pass, clamps to 0 and so selects positive
            // X. GL numbers the six faces consecutively, so face 3 is negative Y.
            const int32_t face = std::clamp(set.cubeFace, 0, 5);
            t.glFramebufferTexture2D(target, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, texture,
                                     level);
        }
        else if (c->samples > 1 && caps.hasMultisampledRenderToTexture && t.glFramebufferTexture2DMultisample)
            t.glFramebufferTexture2DMultisample(target, attachment, GL_TEXTURE_2D, texture, level,
                                                c->samples);
        else
            t.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, texture, level);
    }

    // 4. Depth and stencil.
    const RenderSurfaceGLES* d = set.depth;
    if (d != nullptr && !d->IsPlaceholder())
    {
        const bool depthStencil =
            caps.hasStencil && IsDepthStencilFormat(t.Translate().formats.FormatRow(d->formatRow));
        const uint32_t texture = m_Device.FindTexture(d->textureID);
        if (texture != 0)
        {
            // Depth textures are attached at level 0 as plain 2D textures, whatever level, layer
            // or face the set asks for.
            t.glFramebufferTexture2D(target, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
            // Stencil comes from a separate renderbuffer if the surface has a valid one, or else
            // from the same combined depth-stencil texture. A format without stencil gets texture
            // 0, which leaves the stencil attachment empty.
            if (depthStencil && caps.hasDepthTexture)
            {
                if (IsValidNameGLES(d->stencilRenderbuffer))
                    t.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                                d->stencilRenderbuffer);
                else
                    t.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
            }
            else
                t.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        }
        else
        {
            t.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, d->renderbuffer);
            uint32_t stencil = 0;
            // A combined format without its own stencil renderbuffer uses one renderbuffer for
            // both attachments. For a depth-only format stencil stays 0, which detaches.
            if (depthStencil)
                stencil = IsValidNameGLES(d->stencilRenderbuffer) ? d->stencilRenderbuffer : d->renderbuffer;
            t.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
        }
    }

    // 5. Draw buffers.
    if (key.count > 0 && caps.hasDrawBuffers)
    {
        // Entry i must be attachment i or GL_NONE so that shader output i reaches the same slot.
        // Colours A, placeholder, B give attachment 0, none, attachment 2. The list is stored in
        // the framebuffer, so setting it once at creation is enough.
        GLenum list[kMaxColorAttachmentsGLES];
        for (int32_t i = 0; i < key.count; ++i)
            list[i] = (set.color[i] == nullptr || set.color[i]->IsPlaceholder())
                          ? (GLenum)GL_NONE
                          : (GLenum)(GL_COLOR_ATTACHMENT0 + i);
        t.SetDrawBuffers(key.count, list);
    }
    else if (key.count == 0 && caps.hasDrawBufferNone)
    {
        // Without colours the draw buffer is switched off, since desktop GL can otherwise call the
        // framebuffer incomplete for naming an empty attachment.
        const GLenum none = GL_NONE;
        t.SetDrawBuffers(1, &none);
    }

    // 6. The framebuffer carries its attachments' label when they all agree.
    if (caps.hasDebugLabel)
    {
        std::string label;
        bool first = true, agree = true;
        auto read = [&](const RenderSurfaceGLES* s)
        {
            // Room for 128 characters and the terminator, matching the limit passed to
            // GetObjectLabel.
            char text[129] = {};
            int32_t length = 0;
            const uint32_t texture = m_Device.FindTexture(s->textureID);
            if (s->textureID != 0 && texture != 0)
                t.GetObjectLabel(8, texture, 128, &length, text);
            else if (IsValidNameGLES(s->renderbuffer))
                t.GetObjectLabel(9, s->renderbuffer, 128, &length, text);
            // The reported length is clamped so that it can never run past the buffer. A surface
            // without a texture or a valid renderbuffer yields an empty label.
            const std::string value(text, (size_t)std::clamp(length, 0, 128));
            // The first surface sets the label the others must match. Two surfaces called "Scene"
            // label the framebuffer "Scene"; "Scene" next to an unlabelled one leaves it without a
            // label.
            if (first)
                label = value;
            else if (value != label)
                agree = false;
            first = false;
        };
        for (int32_t i = 0; i < count; ++i)
            if (set.color[i] != nullptr && !set.color[i]->IsPlaceholder())
                read(set.color[i]);
        if (d != nullptr && !d->IsPlaceholder())
            read(d);
        if (!first && agree && !label.empty())
            t.SetObjectLabel(10, framebuffer, 0, label.c_str());
    }

    // 7. Back to the framebuffer bound before.
    if (previous != kInvalidNameGLES)
        t.BindFramebuffer(0, previous);
    // Entered without a completeness test; CheckFramebuffer is the method that makes one.
    m_Cache[key] = framebuffer;
    return framebuffer;
}

uint32_t FramebufferStateGLES::GetOrCreateFramebufferForColor(RenderSurfaceGLES* color)
{
    AttachmentSetGLES set;
    set.color[0] = color;
    set.colorCount = 1;
    set.mipLevel = 0;
    set.cubeFace = -1;
    set.layer = 0;
    return GetOrCreateFramebuffer(set);
}

// With no colours the key count is 0, so the framebuffer is built with its draw buffer switched
// off where the device supports that.
uint32_t FramebufferStateGLES::GetOrCreateFramebufferForDepth(RenderSurfaceGLES* depth)
{
    AttachmentSetGLES set;
    set.depth = depth;
    set.colorCount = 0;
    set.mipLevel = 0;
    set.cubeFace = -1;
    set.layer = 0;
    return GetOrCreateFramebuffer(set);
}

// Makes the set active without binding it: GL keeps drawing to the old framebuffer until
// ApplyPendingLoadActions runs.
void FramebufferStateGLES::ActivateSet(const AttachmentSetGLES& set)
{
    // 1. The current set's surfaces that need not be kept are invalidated as they stop being used.
    bool colorFlags[kMaxColorAttachmentsGLES] = {};
    bool depthFlag = false, any = false;
    for (int32_t i = 0; i < std::clamp(m_CurrentSet.colorCount, 0, kMaxColorAttachmentsGLES); ++i)
        if (RenderSurfaceGLES* c = m_CurrentSet.color[i])
        {
            // The discard request is good for one use and is cleared as it is read, so the surface
            // keeps its contents next time unless it is marked again.
            colorFlags[i] = c->storeDiscard != 0;
            any |= colorFlags[i];
            c->storeDiscard = 0;
        }
    if (RenderSurfaceGLES* d = m_CurrentSet.depth)
    {
        depthFlag = d->storeDiscard != 0;
        any |= depthFlag;
        d->storeDiscard = 0;
    }
    // This has to come before anything binds the new set, because invalidation acts on the
    // framebuffer that is bound now, the outgoing one. Building the new framebuffer further down
    // changes that binding for a while.
    if (any)
        InvalidateAttachments(colorFlags, depthFlag);

    // 2. to 4.
    m_ActiveSet = set;
    m_ActiveValid = true;
    m_CurrentValid = true;
    // While this is set, SetViewport and SetScissor only store their rectangles.
    m_Dirty = true;
    // The size comes from colour 0, or from depth when there is no colour 0, and is 0 by 0 with
    // neither. Activation thus resets viewport and scissor to the full surface, so a partial
    // rectangle must be set afterwards.
    const RenderSurfaceGLES* sized = set.color[0] ? set.color[0] : set.depth;
    const RectGLES full{0, 0, sized ? sized->width : 0, sized ? sized->height : 0};
    m_Viewport = full;
    m_Scissor = full;
    m_ActiveFramebuffer = GetOrCreateFramebuffer(m_ActiveSet);
}

// Kind 0 is the back buffer, 1 the active set and any other value the current set. The set is a
// copy but its surfaces are shared, so a loadAction of 2 is written to the real surfaces, where
// ApplyPendingLoadActions finds it. Of the colours, only slot 0 is marked.
void FramebufferStateGLES::ActivateSetKind(int32_t kind, bool contentsNotNeeded)
{
    AttachmentSetGLES set = kind == 0 ? m_BackBufferSet : kind == 1 ? m_ActiveSet : m_CurrentSet;
    if (contentsNotNeeded)
    {
        set.colorLoad = 2;
        set.depthLoad = 2;
        if (set.color[0])
            set.color[0]->loadAction = 2;
        if (set.depth)
            set.depth->loadAction = 2;
    }
    ActivateSet(set);
}

// The applied rectangle mirrors what GL was last told, so equal values cost no call.
// RestoreAfterContextSwitch resets the mirror, since the GL state may differ by then.
void FramebufferStateGLES::ApplyViewport()
{
    if (m_Viewport == m_AppliedViewport)
        return;
    m_Table.glViewport(m_Viewport.x, m_Viewport.y, m_Viewport.width, m_Viewport.height);
    m_AppliedViewport = m_Viewport;
}

void FramebufferStateGLES::ApplyScissor()
{
    if (m_Scissor == m_AppliedScissor)
        return;
    m_Table.glScissor(m_Scissor.x, m_Scissor.y, m_Scissor.width, m_Scissor.height);
    m_AppliedScissor = m_Scissor;
}

// Kind 0 makes the back buffer current and 1 the active set; another value rebinds the framebuffer
// recorded last. Viewport and scissor follow at once, since changes made while dirty were only
// stored.
void FramebufferStateGLES::BindSet(int32_t kind)
{
    if (kind == 0)
    {
        m_CurrentSet = m_BackBufferSet;
        m_BoundFramebuffer = m_DefaultFramebuffer;
    }
    else if (kind == 1)
    {
        m_CurrentSet = m_ActiveSet;
        m_BoundFramebuffer = m_ActiveFramebuffer;
    }
    m_BoundSinceReset = true;
    m_Table.BindFramebuffer(0, m_BoundFramebuffer);
    ApplyViewport();
    ApplyScissor();
}

// While an activation is pending, GL still has the old framebuffer bound, so the rectangle is kept
// for BindSet to apply.
void FramebufferStateGLES::SetViewport(const RectGLES& rect)
{
    m_Viewport = rect;
    if (!m_Dirty)
        ApplyViewport();
}

void FramebufferStateGLES::SetScissor(const RectGLES& rect)
{
    m_Scissor = rect;
    if (!m_Dirty)
        ApplyScissor();
}

// Runs once per activation and returns at once when nothing is pending.
void FramebufferStateGLES::ApplyPendingLoadActions()
{
    if (!m_Dirty)
        return;
    BindSet(1);
    // The list holds surfaces from sets applied earlier, whose rendering has finished by now.
    // Surfaces of the new set join it further down, so their mipmaps are generated at the next
    // apply, after they have been drawn to.
    m_Device.GenerateListedMipmaps();

    uint8_t depthLoad = 0;
    if (RenderSurfaceGLES* d = m_CurrentSet.depth)
    {
        // Load actions, like discard requests, are cleared as they are read and so affect one
        // activation.
        depthLoad = d->loadAction;
        d->loadAction = 0;
    }
    bool colorFlags[kMaxColorAttachmentsGLES] = {};
    for (int32_t i = 0; i < std::clamp(m_CurrentSet.colorCount, 0, kMaxColorAttachmentsGLES); ++i)
        if (RenderSurfaceGLES* c = m_CurrentSet.color[i])
        {
            colorFlags[i] = c->loadAction == 2;
            c->loadAction = 0;
            // Both flags are required: a surface with mipmaps but without automatic generation is
            // not listed.
            if ((c->flags & (kSurfaceFlagMipmap | kSurfaceFlagAutoGenMips)) ==
                (kSurfaceFlagMipmap | kSurfaceFlagAutoGenMips))
                m_Device.AddToMipmapList(c);
        }
    const GraphicsCapsGLES& caps = m_Table.GetCaps();
    // Invalidation and clearing are separate capabilities, and both may run for one activation.
    if (caps.invalidateUnneededContents)
        InvalidateAttachments(colorFlags, depthLoad == 2);
    if (caps.clearUnneededContents && (colorFlags[0] || depthLoad == 2))
    {
        // Unneeded contents become opaque black, depth 1 and stencil 0. Only colour 0 can trigger
        // this clear, and the depth decision covers stencil as well.
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        DeviceClear(m_Table, m_Device.State(), colorFlags[0], depthLoad == 2, depthLoad == 2, black, 0, 1.0f);
    }
    m_Dirty = false;
}

// Bit 1 of flags asks for colour, 2 for depth and 4 for stencil, so 5 clears colour and stencil. A
// part is dropped when the set has no real surface for it.
void FramebufferStateGLES::Clear(uint32_t flags, const float color[4], float depth, int32_t stencil)
{
    const GraphicsCapsGLES& caps = m_Table.GetCaps();
    RenderSurfaceGLES* activeColor = m_ActiveSet.color[0];
    // Looks at the active set, because the current one is still the outgoing set while dirty. The
    // viewport must cover colour 0 exactly: on a 1024x512 surface it has to be 0, 0, 1024, 512,
    // otherwise the pending clear stays.
    if (caps.clearUnneededContents && m_Dirty && activeColor != nullptr && m_Viewport.x == 0 &&
        m_Viewport.y == 0 && m_Viewport.width == activeColor->width &&
        m_Viewport.height == activeColor->height)
    {
        // This clear replaces the pending one.
        activeColor->loadAction = 0;
        if (m_ActiveSet.depth)
            m_ActiveSet.depth->loadAction = 0;
    }
    // The current set is read only after this call, which may just have replaced it with the
    // active one.
    ApplyPendingLoadActions();
    const RenderSurfaceGLES* c = m_CurrentSet.color[0];
    const RenderSurfaceGLES* d = m_CurrentSet.depth;
    const bool clearColor = (flags & 1) && c != nullptr && !c->IsPlaceholder();
    const bool clearDepth = (flags & 2) && d != nullptr && !d->IsPlaceholder();
    // Stencil is cleared if the surface carries the stencil flag or if its format row combines
    // depth and stencil.
    const bool clearStencil =
        (flags & 4) && d != nullptr && !d->IsPlaceholder() &&
        (d->stencilFlag || IsDepthStencilFormat(m_Table.Translate().formats.FormatRow(d->formatRow)));
    if (clearColor || clearDepth || clearStencil)
        DeviceClear(m_Table, m_Device.State(), clearColor, clearDepth, clearStencil, color, stencil, depth);
}

// Works on the bound framebuffer, so callers must call it while the affected set is still bound. A
// null colorFlags means no colours, and without device support nothing happens.
void FramebufferStateGLES::InvalidateAttachments(const bool colorFlags[kMaxColorAttachmentsGLES], bool depth)
{
    FunctionTableGLES& t = m_Table;
    if (!t.GetCaps().hasFramebufferDiscard || t.glInvalidateFramebuffer == nullptr)
        return;
    // Sized for each colour slot plus depth and stencil, the most the code below can add.
    GLenum list[kMaxColorAttachmentsGLES + 2];
    int32_t n = 0;
    // Framebuffer 0 names its buffers GL_COLOR, GL_DEPTH and GL_STENCIL; attachment names would be
    // a GL error there. It has one colour entry, so flags above slot 0 are ignored for it.
    const bool backBuffer = t.GetBoundFramebuffer(0) == 0;
    for (int32_t i = 0; i < kMaxColorAttachmentsGLES; ++i)
        if (colorFlags != nullptr && colorFlags[i])
        {
            if (backBuffer)
            {
                if (i == 0)
                    list[n++] = GL_COLOR;
            }
            else
                list[n++] = GL_COLOR_ATTACHMENT0 + i;
        }
    if (depth)
    {
        if (!backBuffer)
        {
            list[n++] = GL_DEPTH_ATTACHMENT;
            list[n++] = GL_STENCIL_ATTACHMENT;
        }
        else if (m_CurrentSet.depth != nullptr && IsDepthFormatRow(t, m_CurrentSet.depth->formatRow))
        {
            list[n++] = GL_DEPTH;
            list[n++] = GL_STENCIL;
        }
    }
    if (n > 0)
        t.glInvalidateFramebuffer(GL_FRAMEBUFFER, n, list);
}

// Does nothing unless the back buffer is bound, since the invalidation would otherwise hit another
// framebuffer's depth.
void FramebufferStateGLES::DiscardBackBufferDepth()
{
    if (m_Table.GetCaps().hasFramebufferDiscard && m_Table.GetBoundFramebuffer(0) == m_DefaultFramebuffer)
        InvalidateAttachments(nullptr, true);
}

void FramebufferStateGLES::MarkContentsNotNeeded(RenderSurfaceGLES& surface)
{
    // Membership is decided by address, so the caller must pass the very record the active set
    // points at, not a copy.
    bool belongs = false;
    if (surface.colorFlag)
    {
        for (int32_t i = 0; i < std::clamp(m_ActiveSet.colorCount, 0, kMaxColorAttachmentsGLES); ++i)
            belongs |= m_ActiveSet.color[i] == &surface;
    }
    else
        belongs = m_ActiveSet.depth == &surface;
    const GraphicsCapsGLES& caps = m_Table.GetCaps();
    // The discard is requested only for a surface in the active set, because ActivateSet carries
    // it out when that set is left. For other surfaces an earlier request is withdrawn.
    surface.storeDiscard = (belongs && caps.hasFramebufferDiscard) ? 1 : 0;
    // The factor switches the load side: 1 gives load action 2, contents not needed, and 0 gives
    // 0, which keeps them.
    surface.loadAction = (uint8_t)(2 * caps.contentsNotNeededFactor);
}

// The attachments are removed before the delete, with the key telling which slots were in use.
// Stripping binds the framebuffer, so DeleteFramebuffer then moves the binding to the default one,
// and callers that need their old binding must restore it.
void FramebufferStateGLES::StripAndDelete(const FramebufferKeyGLES& key, uint32_t framebuffer)
{
    if (!IsValidNameGLES(framebuffer))
        return;
    FunctionTableGLES& t = m_Table;
    const GLenum target = t.GetCaps().framebufferAttachTarget;
    t.BindFramebuffer(0, framebuffer);
    for (int32_t i = 0; i < key.count; ++i)
        t.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
    if (key.hasDepth)
    {
        t.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        t.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    }
    // DeleteFramebuffer overwrites its argument, so it gets a local copy.
    uint32_t name = framebuffer;
    t.DeleteFramebuffer(name, m_DefaultFramebuffer);
}

// The entry is erased after StripAndDelete because the key passed by reference lives inside it;
// erase then returns the next position. The predicate must not change the cache.
template <class Pred> void FramebufferStateGLES::DeleteFramebuffersWhere(Pred pred)
{
    for (auto it = m_Cache.begin(); it != m_Cache.end();)
    {
        if (pred(it->first, it->second))
        {
            StripAndDelete(it->first, it->second);
            it = m_Cache.erase(it);
        }
        else
            ++it;
    }
}

// If the bound set is lost, the active set is bound when it still stands, otherwise the back
// buffer. If only the active set is lost, the back buffer is activated and its bind stays pending.
void FramebufferStateGLES::RebindAfterLoss(bool currentLost, bool activeLost)
{
    if (currentLost)
    {
        if (m_ActiveValid)
            BindSet(1);
        else
        {
            // Binding first makes the back buffer the current set, so ActivateSet reads discard
            // flags from its surfaces and not from the lost ones.
            BindSet(0);
            ActivateSet(m_BackBufferSet);
        }
    }
    else if (activeLost)
        ActivateSet(m_BackBufferSet);
}

namespace
{
// Takes the surface out of the set; true when the set held it.
bool ForgetSurface(AttachmentSetGLES& set, const RenderSurfaceGLES& surface)
{
    // Closes the gap while keeping the order: removing B from A, B, C leaves A, C with a count of
    // 2 and a null third slot. Slots that were already null are kept and counted.
    bool changed = false;
    int32_t kept = 0;
    const int32_t count = std::clamp(set.colorCount, 0, kMaxColorAttachmentsGLES);
    for (int32_t i = 0; i < count; ++i)
    {
        if (set.color[i] == &surface)
        {
            changed = true;
            continue;
        }
        set.color[kept++] = set.color[i];
    }
    for (int32_t i = kept; i < count; ++i)
        set.color[i] = nullptr;
    set.colorCount = kept;
    if (set.depth == &surface)
    {
        set.depth = nullptr;
        changed = true;
    }
    return changed;
}
} // namespace

void FramebufferStateGLES::OnSurfaceDestroyed(RenderSurfaceGLES& surface, ContextMapGLES* contexts)
{
    // 1. Other contexts do their part when they are current again.
    if (contexts)
        contexts->QueueSurfaceDeletion(surface);
    // 2.
    m_Device.RemoveFromMipmapList(&surface);

    // 3. This context's framebuffers that hold the surface go now.
    const uint32_t previous = m_Table.GetBoundFramebuffer(0);
    // Stripping a framebuffer changes the draw binding, so the old one is remembered and restored,
    // unless it was among those deleted. The flag is accumulated because several framebuffers may
    // hold the surface.
    bool previousDeleted = false;
    DeleteFramebuffersWhere(
        [&](const FramebufferKeyGLES& key, uint32_t framebuffer)
        {
            if (!key.References(surface))
                return false;
            previousDeleted |= framebuffer == previous;
            return true;
        });
    if (!previousDeleted && previous != kInvalidNameGLES)
        m_Table.BindFramebuffer(0, previous);

    // 4. Which sets still stand.
    m_BoundFramebuffer = m_Table.GetBoundFramebuffer(0);
    // Both keys must be built while the surface still has its names; step 6 invalidates the
    // renderbuffer names.
    const bool activeLost = BuildFramebufferKey(m_ActiveSet).References(surface);
    const bool currentLost = BuildFramebufferKey(m_CurrentSet).References(surface);
    m_ActiveValid = !activeLost;
    m_CurrentValid = !currentLost;
    if (activeLost)
        ReportLogEntry("RenderTexture warning: Destroying active render texture. Switching to main context.",
                       0, "", __LINE__, kLogModeError, 0, 0);
    // 5.
    RebindAfterLoss(currentLost, activeLost);
    // A surface without GL objects of its own (no framebuffer key names it) may still be held by a set:
    // the set must not keep the freed record.
    ForgetSurface(m_ActiveSet, surface);
    ForgetSurface(m_CurrentSet, surface);
    // 6.
    ReleaseSurfaceObjects(m_Table, m_Device, surface);
}

// Runs for contexts that are not current, so it makes no GL call. Ids and names are copied because
// the surface record may be gone when the queues are processed.
void FramebufferStateGLES::QueueSurfaceDeletion(const RenderSurfaceGLES& surface)
{
    // Clears the validity flag of whichever set held the surface; RestoreAfterContextSwitch later
    // turns those flags into a rebind.
    for (AttachmentSetGLES* set : {&m_ActiveSet, &m_CurrentSet})
        if (ForgetSurface(*set, surface))
            (set == &m_ActiveSet ? m_ActiveValid : m_CurrentValid) = false;
    if (surface.textureID != 0)
        m_TextureQueue.push_back(surface.textureID);
    if (IsValidNameGLES(surface.renderbuffer))
        m_RenderbufferQueue.push_back(surface.renderbuffer);
    if (IsValidNameGLES(surface.stencilRenderbuffer))
        m_RenderbufferQueue.push_back(surface.stencilRenderbuffer);
}

// Must run with this context current, since it deletes framebuffers. The textures and
// renderbuffers themselves are released by OnSurfaceDestroyed, so only the framebuffers naming
// them remain to be removed.
void FramebufferStateGLES::ProcessDeletionQueues()
{
    for (uint32_t texture : m_TextureQueue)
        DeleteFramebuffersWhere(
            [&](const FramebufferKeyGLES& key, uint32_t)
            { return key.HasColorTexture(texture) || (key.hasDepth && key.depthTexture == texture); });
    // The test against 0 keeps a default framebuffer entry in the cache even if its key names the
    // renderbuffer.
    for (uint32_t renderbuffer : m_RenderbufferQueue)
        DeleteFramebuffersWhere([&](const FramebufferKeyGLES& key, uint32_t framebuffer)
                                { return framebuffer != 0 && key.HasRenderbuffer(renderbuffer); });
    // Swapping with an empty vector also gives back the memory, which clear would keep.
    std::vector<uint32_t>().swap(m_TextureQueue);
    std::vector<uint32_t>().swap(m_RenderbufferQueue);
}

// Resets the back buffer and what is known of the GL state, then leaves lost sets before the
// queued deletions run, so no set that lost a surface is still in use when its framebuffer is
// deleted.
void FramebufferStateGLES::RestoreAfterContextSwitch()
{
    InitBackBuffer(nullptr, nullptr, m_DefaultFramebuffer);
    m_Dirty = true;
    m_BoundFramebuffer = m_Table.GetBoundFramebuffer(0);
    m_AppliedViewport = RectGLES();
    m_AppliedScissor = RectGLES();
    RebindAfterLoss(!m_CurrentValid, !m_ActiveValid);
    ProcessDeletionQueues();
}

// Drops the cached names without any GL delete. The back buffer entry goes too, so continued use
// needs it entered again, as ForgetFramebuffers does.
void FramebufferStateGLES::ReleaseFramebuffers()
{
    m_Cache.clear();
    m_TextureQueue.clear();
    m_RenderbufferQueue.clear();
    if (m_Blitter)
    {
        m_Blitter->Release();
        m_Blitter.reset();
    }
}

void FramebufferStateGLES::ForgetFramebuffers(bool current)
{
    // Releasing empties the whole cache, so the back buffer is entered again under this key;
    // without it, the next activation would generate a framebuffer for it.
    const FramebufferKeyGLES backBuffer = BuildFramebufferKey(m_BackBufferSet);
    ReleaseFramebuffers();
    m_Cache[backBuffer] = m_DefaultFramebuffer;
    m_ActiveSet = m_BackBufferSet;
    m_CurrentSet = m_BackBufferSet;
    m_ActiveFramebuffer = m_DefaultFramebuffer;
    m_ActiveValid = true;
    m_CurrentValid = true;
    m_Dirty = true;
    // Binding is a GL call and would hit the wrong context if this one were not current.
    if (current)
        BindSet(0);
}

// Created on first use, and again after ReleaseFramebuffers has dropped it, so callers should not
// hold the reference across a release.
BlitterGLES& FramebufferStateGLES::GetBlitter()
{
    if (!m_Blitter)
        m_Blitter = std::make_unique<BlitterGLES>(m_Table);
    m_Blitter->EnsureProgram(1, false);
    return *m_Blitter;
}

// ---- Contexts ----

ContextDataGLES::ContextDataGLES(void* contextKey, SurfaceDeviceGLES& device)
    : key(contextKey), table(&device.Table()), framebuffers(device, this)
{
}

ContextMapGLES::~ContextMapGLES() = default;

// The context must already be current in GL, since a new record may generate a vertex array. The
// first context seen becomes the main one. Key value 1 stands for that main context and changes
// nothing while none exists.
ContextDataGLES* ContextMapGLES::ActivateContext(FunctionTableGLES& table, void* key)
{
    if (key == reinterpret_cast<void*>(1))
    {
        if (m_Main)
        {
            m_CurrentKey = m_MainKey;
            m_Current = m_Main;
        }
    }
    else if (key != m_CurrentKey || m_Current == nullptr)
    {
        auto it = m_Contexts.find(key);
        if (it == m_Contexts.end())
        {
            auto record = std::make_unique<ContextDataGLES>(key, m_Device);
            record->table = &table;
            // Vertex array objects are not shared between GL contexts, so each record gets its
            // own.
            if (table.GetCaps().hasVertexArrayObject)
                record->vertexArray = table.GenVertexArray();
            it = m_Contexts.emplace(key, std::move(record)).first;
            if (m_Main == nullptr)
            {
                m_Main = it->second.get();
                m_MainKey = key;
            }
        }
        m_CurrentKey = key;
        m_Current = it->second.get();
    }
    // The GL state of the context is unknown: reset it with the cache off.
    if (m_Current)
        ResetDeviceTextureState(table, m_Device.State(), m_Current->framebuffers.DefaultFramebuffer(),
                                m_Current->vertexArray);
    return m_Current;
}

FramebufferStateGLES* ContextMapGLES::CurrentFramebufferState() const
{
    return m_Current ? &m_Current->framebuffers : nullptr;
}

// The name is tested with GL and generated anew if it no longer exists, for example after
// ForgetAllFramebuffers set it to 0. Without a current context the result is 0.
uint32_t ContextMapGLES::CurrentVertexArray()
{
    if (!m_Current)
        return 0;
    FunctionTableGLES& t = *m_Current->table;
    if (t.GetCaps().hasVertexArrayObject && !t.IsVertexArray(m_Current->vertexArray))
        m_Current->vertexArray = t.GenVertexArray();
    return m_Current->vertexArray;
}

uint32_t ContextMapGLES::CurrentDefaultFramebuffer() const
{
    return m_Current ? m_Current->framebuffers.DefaultFramebuffer() : 0;
}

// All contexts forget their names, but only the current one may bind its back buffer again.
void ContextMapGLES::ForgetAllFramebuffers()
{
    for (auto& [key, record] : m_Contexts)
    {
        record->framebuffers.ForgetFramebuffers(record.get() == m_Current);
        record->vertexArray = 0;
    }
}

void ContextMapGLES::ReleaseAllContexts()
{
    for (auto& [key, record] : m_Contexts)
        record->framebuffers.ReleaseFramebuffers();
    m_Contexts.clear();
    // These pointers refer to records the map has just destroyed, so they must be cleared with it.
    m_Current = m_Main = nullptr;
    m_CurrentKey = m_MainKey = nullptr;
}

// The current context is left out because OnSurfaceDestroyed deletes its framebuffers directly.
// With no current context, each record gets the entry.
void ContextMapGLES::QueueSurfaceDeletion(const RenderSurfaceGLES& surface)
{
    for (auto& [key, record] : m_Contexts)
        if (record.get() != m_Current)
            record->framebuffers.QueueSurfaceDeletion(surface);
}
