/*
 * Builds, presents and tears down the OpenGL ES objects behind one display surface. A frame drawn
 * into the multisample or target framebuffer is resolved, then stretched onto the system
 * framebuffer, whose color renderbuffer gets its storage from the layer and is what gets
 * presented; with neither, drawing goes straight to the system framebuffer. The order is system,
 * target, depth, engine buffers, because later steps read names and formats that earlier ones
 * leave in the surface record. The three GL build steps release their old objects first, so they
 * can be repeated. Render-surface handles are plain records of GL names and own no GL object.
 */
#include "Classes/Torvo/DisplaySurfaceGLES.h"

#include "Classes/Torvo/CVTextureCache.h"
#include "platform/appkit/CoreVideo.h"

#include <GLES3/gl3.h>

#include <cstdio>

#include "Classes/LifeCycleListener.h"
#include "Classes/PlayerEntryPoints.h"
#include "Classes/Torvo/Screenshot.h"
#include "Classes/TorvoAppController.h"
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"
#include "platform/gles/EAGL.h"

// These three flags stay 0 until InitRenderingGLES sets them, so it has to run before a surface is
// built: the target and depth steps choose their storage and formats by them.
int32_t MultisampleAvailable = 0;
int32_t DiscardAvailable = 0;
int32_t PackedDepthStencilAvailable = 0;

namespace
{
// One slot for the whole process; null means nobody is told when the main surface has been
// rebuilt.
void (*g_MainSurfaceListener)() = nullptr;

bool IsES3(const TorvoDisplaySurfaceGLES* surface)
{
    return surface->context != nullptr && surface->context->API() > 2;
}

// Extension entry points of OpenGL ES 2, looked up once.
using DiscardFn = void (*)(GLenum, GLsizei, const GLenum*);
DiscardFn DiscardFramebufferEXT()
{
    static DiscardFn fn = reinterpret_cast<DiscardFn>(gles::GetProcAddress("glDiscardFramebufferEXT"));
    return fn;
}

// Tells the driver that the contents of the listed attachments of the bound framebuffer may be
// dropped. ES 3 uses the core call, ES 2 the extension if it is present, and otherwise nothing
// happens, which costs only bandwidth and not the picture.
void Invalidate(const TorvoDisplaySurfaceGLES* surface, GLenum target, GLsizei count,
                const GLenum* attachments)
{
    if (IsES3(surface))
    {
        glInvalidateFramebuffer(target, count, attachments);
        TORVO_GLES_CHECK();
    }
    else if (DiscardAvailable && DiscardFramebufferEXT() != nullptr)
    {
        DiscardFramebufferEXT()(target, count, attachments);
        TORVO_GLES_CHECK();
    }
}

// Works on whichever renderbuffer is bound to GL_RENDERBUFFER, so the caller binds its own first.
void RenderbufferStorageMultisample(GLsizei samples, GLenum format, GLsizei width, GLsizei height)
{
    // OpenGL ES 3 has the core call; the platform offers no other multisample path.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    TORVO_GLES_CHECK();
}

RenderSurfaceDescriptor TargetDesc(const TorvoDisplaySurfaceGLES* s)
{
    RenderSurfaceDescriptor d;
    d.width = (int32_t)s->targetWidth;
    d.height = (int32_t)s->targetHeight;
    // The record may say 0 or 1 for no multisampling, and both become 1 here; 4 stays 4.
    d.samples = s->msaaSamples < 1 ? 1 : s->msaaSamples;
    return d;
}

// The sample count is left at the descriptor's default, since the system buffer is never allocated
// with multisample storage.
RenderSurfaceDescriptor SystemDesc(const TorvoDisplaySurfaceGLES* s)
{
    RenderSurfaceDescriptor d;
    d.width = (int32_t)s->systemWidth;
    d.height = (int32_t)s->systemHeight;
    return d;
}
} // namespace

void CheckGLESErrorAt(const char* file, int line)
{
    // glGetError hands back a recorded error and clears it, so an error left by an earlier
    // unchecked call is reported at this place. It is only printed; the caller carries on.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        std::printf("OpenGLES error 0x%04X in %s:%i\n", (unsigned)error, file, line);
}

// Target 1 is the read binding, 0 the ordinary one. The bind goes through the current function
// table when there is one, so that its idea of the bound framebuffer keeps up with GL; the direct
// call is for when no table exists.
void BindFramebufferThroughStateCache(int32_t target, uint32_t framebuffer)
{
    if (FunctionTableGLES* table = GetCurrentFunctionTableGLES())
        table->BindFramebuffer(target, framebuffer);
    else
        glBindFramebuffer(target == 1 ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER, framebuffer);
    TORVO_GLES_CHECK();
}

CurrentContextScope::CurrentContextScope(gles::EAGLContext* context)
{
    Enter(context);
}

CurrentContextScope::CurrentContextScope(TorvoDisplaySurfaceBase* surface)
{
    // The api test has to come before the cast, because a Metal record is not a
    // TorvoDisplaySurfaceGLES and has no context to enter.
    if (surface == nullptr || surface->api == apiMetal)
        return;
    Enter(static_cast<TorvoDisplaySurfaceGLES*>(surface)->context.get());
}

// Remembers the caller's context and switches only if it differs. A null context is entered as
// well, which leaves no context current until the scope ends.
void CurrentContextScope::Enter(gles::EAGLContext* context)
{
    m_Old = gles::EAGLContext::CurrentContext();
    m_New = context;
    if (m_Old != m_New)
        gles::EAGLContext::SetCurrentContext(m_New);
}

// Puts the caller's context back. Scopes nest: when a build step calls its release step, the inner
// scope finds the same context current and changes nothing in either direction.
CurrentContextScope::~CurrentContextScope()
{
    if (m_Old != m_New)
        gles::EAGLContext::SetCurrentContext(m_Old);
}

void InitRenderingGLES()
{
    const int32_t api = TorvoSelectedRenderingAPI();
    if (api != apiOpenGLES2 && api != apiOpenGLES3)
    {
        std::fprintf(stderr, "Assertion failed: api == apiOpenGLES2 || api == apiOpenGLES3\n");
        std::abort();
    }
    // Multisample renderbuffers, invalidation and packed depth-stencil are core in ES 3, so no
    // extension string is asked for; ES 2 has to look for each one.
    if (api == apiOpenGLES3)
    {
        MultisampleAvailable = DiscardAvailable = PackedDepthStencilAvailable = 1;
        return;
    }
    DiscardAvailable = HasGLESExtension("GL_EXT_discard_framebuffer") ? 1 : 0;
    MultisampleAvailable = HasGLESExtension("GL_APPLE_framebuffer_multisample") ? 1 : 0;
    PackedDepthStencilAvailable = HasGLESExtension("GL_OES_packed_depth_stencil") ? 1 : 0;
}

// The new context uses the same API version as the given one and shares its textures and
// renderbuffers. Framebuffer objects are not shared, so they have to be made again in the new
// context. Null in gives null out.
std::unique_ptr<gles::EAGLContext> NewContextInShareGroup(gles::EAGLContext* context)
{
    if (context == nullptr)
        return nullptr;
    return gles::EAGLContext::Create(context->API(), context);
}

void MakeContextCurrentGLES(gles::EAGLContext* context)
{
    gles::EAGLContext::SetCurrentContext(context);
}

gles::EAGLContext* GetCurrentContextGLES()
{
    return gles::EAGLContext::CurrentContext();
}

// Makes the renderbuffer that is shown on screen and a framebuffer around it, which stays bound
// afterwards. It also sets colorFormat, which the multisample storage and the engine handles use
// later, so this step goes first. systemWidth and systemHeight are not updated here.
void BuildSystemSurfaceGLES(TorvoDisplaySurfaceGLES* surface)
{
    CurrentContextScope scope(surface);
    ReleaseSystemSurfaceGLES(surface);
    if (surface->layer != nullptr)
        surface->layer->opaque = true;
    surface->colorFormat = 0x8058; // GL_RGBA8_OES
    glGenRenderbuffers(1, &surface->systemColorRB);
    TORVO_GLES_CHECK();
    // The storage call below names only the GL_RENDERBUFFER target, so the new renderbuffer must
    // be bound before it.
    glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRB);
    TORVO_GLES_CHECK();
    if (surface->context != nullptr)
        surface->context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, surface->layer);
    TORVO_GLES_CHECK();
    glGenFramebuffers(1, &surface->systemFB);
    TORVO_GLES_CHECK();
    BindFramebufferThroughStateCache(0, surface->systemFB);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->systemColorRB);
    TORVO_GLES_CHECK();
}

void ReleaseSystemSurfaceGLES(TorvoDisplaySurfaceGLES* surface)
{
    CurrentContextScope scope(surface);
    // Unbinding before deleting keeps the bindings, and whatever the function table remembers of
    // them, from naming objects that are about to go.
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    TORVO_GLES_CHECK();
    BindFramebufferThroughStateCache(0, 0);
    if (surface->systemColorRB != 0)
    {
        glDeleteRenderbuffers(1, &surface->systemColorRB);
        TORVO_GLES_CHECK();
        surface->systemColorRB = 0;
    }
    // With no target and no multisample framebuffer, the depth buffer was attached to the system
    // framebuffer, so it goes with it. The depth step must then run again. If either of the others
    // exists, depth belongs there and is kept.
    if (surface->targetFB == 0 && surface->msaaFB == 0 && surface->depthRB != 0)
    {
        glDeleteRenderbuffers(1, &surface->depthRB);
        TORVO_GLES_CHECK();
        surface->depthRB = 0;
    }
    if (surface->systemFB != 0)
    {
        glDeleteFramebuffers(1, &surface->systemFB);
        TORVO_GLES_CHECK();
        surface->systemFB = 0;
    }
    if (surface->layer != nullptr)
        gles::ForgetLayer(surface->layer);
}

void BuildTargetSurfaceGLES(TorvoDisplaySurfaceGLES* surface)
{
    CurrentContextScope scope(surface);
    ReleaseTargetSurfaceGLES(surface);
    // A separate target is needed only when the sizes differ or the CoreVideo cache is wanted. For
    // example, a 1024x768 target on a 2048x1536 system buffer gets its own texture and
    // framebuffer, while equal sizes without the cache leave targetFB at 0 and draw into systemFB.
    if (surface->targetWidth != surface->systemWidth || surface->targetHeight != surface->systemHeight ||
        surface->useCVTextureCache)
    {
        // With the CoreVideo cache the target is a texture over a BGRA pixel buffer (which owns its GL
        // name); without it, or when the cache cannot be made, a plain texture.
        if (surface->useCVTextureCache)
        {
            ak::CFType* cache = CreateCVTextureCache();
            surface->cvTextureCache = cache;
            if (cache != nullptr)
            {
                ak::CVPixelBuffer* buffer = nullptr;
                ak::CFType* texture = CreateReadableRTFromCVTextureCache(cache, surface->targetWidth,
                                                                         surface->targetHeight, &buffer);
                surface->cvPixelBuffer = buffer;
                surface->cvTextureCacheTexture = texture;
                if (texture != nullptr)
                    surface->targetColorRT = GetGLTextureFromCVTextureCache(texture);
            }
        }
        // Still 0 when the cache was not asked for or any step of making it failed, so one test
        // covers every fallback.
        if (surface->targetColorRT == 0)
        {
            glGenTextures(1, &surface->targetColorRT);
            TORVO_GLES_CHECK();
        }
        // The texture binding is saved here and restored below, so a rebuild does not disturb what
        // was bound on the active texture unit.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        TORVO_GLES_CHECK();
        glBindTexture(GL_TEXTURE_2D, surface->targetColorRT);
        TORVO_GLES_CHECK();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        TORVO_GLES_CHECK();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei)surface->targetWidth, (GLsizei)surface->targetHeight,
                     0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        TORVO_GLES_CHECK();
        glGenFramebuffers(1, &surface->targetFB);
        TORVO_GLES_CHECK();
        BindFramebufferThroughStateCache(0, surface->targetFB);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->targetColorRT,
                               0);
        TORVO_GLES_CHECK();
        glBindTexture(GL_TEXTURE_2D, (GLuint)previous);
        TORVO_GLES_CHECK();
    }
    // Independent of the target above: a surface at system size can still have a multisample
    // framebuffer, which then resolves straight into systemFB. Sample counts of 0 and 1 make none.
    if (MultisampleAvailable && surface->msaaSamples >= 2)
    {
        glGenRenderbuffers(1, &surface->msaaColorRB);
        TORVO_GLES_CHECK();
        glGenFramebuffers(1, &surface->msaaFB);
        TORVO_GLES_CHECK();
        BindFramebufferThroughStateCache(0, surface->msaaFB);
        glBindRenderbuffer(GL_RENDERBUFFER, surface->msaaColorRB);
        TORVO_GLES_CHECK();
        RenderbufferStorageMultisample(surface->msaaSamples, surface->colorFormat,
                                       (GLsizei)surface->targetWidth, (GLsizei)surface->targetHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  surface->msaaColorRB);
        TORVO_GLES_CHECK();
    }
}

void ReleaseTargetSurfaceGLES(TorvoDisplaySurfaceGLES* surface)
{
    CurrentContextScope scope(surface);
    // A texture that came from the CoreVideo cache belongs to the cache's texture object, so its
    // GL name is not deleted here; it is only forgotten, and the CFRelease below gives up the
    // object.
    if (surface->targetColorRT != 0 && surface->cvTextureCacheTexture == nullptr)
    {
        glDeleteTextures(1, &surface->targetColorRT);
        TORVO_GLES_CHECK();
    }
    surface->targetColorRT = 0;
    BindFramebufferThroughStateCache(0, 0);
    BindFramebufferThroughStateCache(1, 0);
    // Released from the dependent to its source: the texture, then the pixel buffer under it, then
    // the cache. The test on cvTextureCacheTexture above needs that pointer still set, so this
    // loop must come after it.
    for (void** cv : {&surface->cvTextureCacheTexture, &surface->cvPixelBuffer, &surface->cvTextureCache})
    {
        ak::CFRelease(static_cast<ak::CFType*>(*cv));
        *cv = nullptr;
    }
    for (uint32_t* fb : {&surface->targetFB, &surface->msaaFB})
        if (*fb != 0)
        {
            glDeleteFramebuffers(1, fb);
            TORVO_GLES_CHECK();
            *fb = 0;
        }
    if (surface->msaaColorRB != 0)
    {
        glDeleteRenderbuffers(1, &surface->msaaColorRB);
        TORVO_GLES_CHECK();
        surface->msaaColorRB = 0;
    }
}

// Runs after the system and target steps, because it attaches to whichever framebuffer they left
// for drawing and uses the target size.
void BuildDepthSurfaceGLES(TorvoDisplaySurfaceGLES* surface)
{
    CurrentContextScope scope(surface);
    ReleaseDepthSurfaceGLES(surface);
    // The release above has already set depthRB to 0, and BindEngineBuffersGLES takes that as the
    // sign to give the engine a placeholder depth buffer.
    if (surface->disableDepthAndStencil != 0)
        return;
    surface->depthFormat = PackedDepthStencilAvailable ? 0x88F0u : 0x81A6u;
    glGenRenderbuffers(1, &surface->depthRB);
    TORVO_GLES_CHECK();
    glBindRenderbuffer(GL_RENDERBUFFER, surface->depthRB);
    TORVO_GLES_CHECK();
    // Depth must have as many samples as the color it is attached with, or the framebuffer is
    // incomplete. This is the opposite of the test that makes msaaFB, so the two always agree.
    if (!MultisampleAvailable || surface->msaaSamples <= 1)
    {
        glRenderbufferStorage(GL_RENDERBUFFER, surface->depthFormat, (GLsizei)surface->targetWidth,
                              (GLsizei)surface->targetHeight);
        TORVO_GLES_CHECK();
    }
    else
        RenderbufferStorageMultisample(surface->msaaSamples, surface->depthFormat,
                                       (GLsizei)surface->targetWidth, (GLsizei)surface->targetHeight);
    // Depth goes where the engine draws: the multisample framebuffer first, then the target, then
    // the system one. BindEngineBuffersGLES picks in the same order, and the two must stay in
    // step.
    const uint32_t fb = surface->msaaFB != 0     ? surface->msaaFB
                        : surface->targetFB != 0 ? surface->targetFB
                                                 : surface->systemFB;
    BindFramebufferThroughStateCache(0, fb);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface->depthRB);
    TORVO_GLES_CHECK();
    // In the packed format one renderbuffer holds both, so it is attached a second time as
    // stencil. Without that format there is no stencil buffer.
    if (PackedDepthStencilAvailable)
    {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface->depthRB);
        TORVO_GLES_CHECK();
    }
}

void ReleaseDepthSurfaceGLES(TorvoDisplaySurfaceGLES* surface)
{
    CurrentContextScope scope(surface);
    if (surface->depthRB != 0)
    {
        glDeleteRenderbuffers(1, &surface->depthRB);
        TORVO_GLES_CHECK();
        surface->depthRB = 0;
    }
}

// Describes the GL objects to the engine. With 4 samples and a 1024x768 target on a 2048x1536
// system buffer, the engine buffers stand for msaaFB, resolvedColorBuffer for targetFB and the
// system buffers for systemFB. With neither extra framebuffer the engine buffers stand for
// systemFB and the other handles are null.
void BindEngineBuffersGLES(TorvoDisplaySurfaceGLES* surface)
{
    const RenderSurfaceDescriptor target = TargetDesc(surface);
    uint32_t fb = surface->systemFB, colorName = surface->systemColorRB;
    bool colorIsTexture = false;
    if (surface->msaaFB != 0)
        fb = surface->msaaFB, colorName = surface->msaaColorRB;
    else if (surface->targetFB != 0)
        fb = surface->targetFB, colorName = surface->targetColorRT, colorIsTexture = true;
    // The existing handle is passed in and refilled, so the engine color and depth handles keep
    // their addresses across a rebuild. The system and resolved handles are deleted and made anew
    // instead, so pointers to those must not be held over this call.
    surface->engineColorBuffer = CreateRenderSurfaceGLES(surface->engineColorBuffer, true, colorName,
                                                         colorIsTexture, surface->colorFormat, target);
    surface->engineDepthBuffer =
        surface->depthRB != 0 ? CreateRenderSurfaceGLES(surface->engineDepthBuffer, false, surface->depthRB,
                                                        false, surface->depthFormat, target)
                              : CreatePlaceholderRenderSurface(surface->engineDepthBuffer, false, target);
    RegisterFramebufferForSurfacesGLES(surface->engineColorBuffer, surface->engineDepthBuffer, fb);
    DestroyRenderSurface(surface->systemColorBuffer);
    DestroyRenderSurface(surface->systemDepthBuffer);
    surface->systemColorBuffer = surface->systemDepthBuffer = nullptr;
    DestroyRenderSurface(surface->resolvedColorBuffer);
    surface->resolvedColorBuffer = nullptr;
    if (surface->msaaFB == 0 && surface->targetFB == 0)
        return;
    const RenderSurfaceDescriptor system = SystemDesc(surface);
    surface->systemColorBuffer =
        CreateRenderSurfaceGLES(nullptr, true, surface->systemColorRB, false, surface->colorFormat, system);
    surface->systemDepthBuffer = CreatePlaceholderRenderSurface(nullptr, false, system);
    RegisterFramebufferForSurfacesGLES(surface->systemColorBuffer, surface->systemDepthBuffer,
                                       surface->systemFB);
    // Only with both framebuffers does the engine color handle name the multisample buffer while
    // the single-sampled image lies elsewhere, so the present step needs this extra handle to find
    // it.
    if (surface->msaaFB != 0 && surface->targetFB != 0)
    {
        surface->resolvedColorBuffer = CreateRenderSurfaceGLES(nullptr, true, surface->targetColorRT, true,
                                                               surface->colorFormat, target);
        surface->resolvedColorBuffer->framebuffer = surface->targetFB;
    }
}

// Frees the handle records only; the GL objects stay with the surface. Setting each handle to null
// makes a second call harmless and lets the next bind create new records.
void ReleaseEngineBuffersGLES(TorvoDisplaySurfaceGLES* surface)
{
    for (RenderSurfaceHandle* h :
         {&surface->engineColorBuffer, &surface->systemColorBuffer, &surface->engineDepthBuffer,
          &surface->systemDepthBuffer, &surface->resolvedColorBuffer})
    {
        DestroyRenderSurface(*h);
        *h = nullptr;
    }
}

// Gets the finished frame into the system framebuffer and must run before PresentSurfaceGLES. The
// steps are resolve, screenshot, delegate callback, scaling to the system size, then dropping
// contents that are no longer needed.
void PreparePresentGLES(TorvoDisplaySurfaceGLES* surface)
{
    {
        CurrentContextScope scope(surface);
        // Without a target framebuffer the target and system sizes are equal, so the resolve blit
        // below covers the same rectangle on both sides, as GL demands when the source is
        // multisampled.
        const uint32_t shownFB = surface->targetFB != 0 ? surface->targetFB : surface->systemFB;
        // The multisampled frame resolves into the shown buffer (again after each re-rendered tile).
        const auto resolve = [surface, shownFB]
        {
            if (MultisampleAvailable && surface->msaaSamples >= 2 && surface->msaaFB != 0)
            {
                BindFramebufferThroughStateCache(1, surface->msaaFB);
                BindFramebufferThroughStateCache(0, shownFB);
                const GLenum depthStencil[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
                Invalidate(surface, GL_READ_FRAMEBUFFER, 2, depthStencil);
                glBlitFramebuffer(0, 0, (GLint)surface->targetWidth, (GLint)surface->targetHeight, 0, 0,
                                  (GLint)surface->targetWidth, (GLint)surface->targetHeight, GL_COLOR_BUFFER_BIT,
                                  GL_NEAREST);
                TORVO_GLES_CHECK();
            }
        };
        resolve();
        // The capture reads the shown buffer, which holds the resolved frame at target size,
        // before it is stretched to the screen. The callback lets it resolve and bind for reading
        // again.
        if (surface->allowScreenshot && IsScreenshotPending())
        {
            const auto bindForRead = [resolve, shownFB]
            {
                resolve();
                BindFramebufferThroughStateCache(1, shownFB);
            };
            BindFramebufferThroughStateCache(1, shownFB);
            CaptureScreenshotNow(bindForRead);
        }
    }
    // The scope above has ended, so the delegate runs with the caller's context current. The steps
    // after it enter the surface's context anew and do not depend on what the delegate leaves
    // current.
    if (TorvoAppController* controller = GetAppController();
        controller != nullptr && controller->renderDelegate != nullptr &&
        (controller->renderDelegate->RespondsTo() & RenderPluginDelegate::kOnFrameResolved) != 0)
        controller->renderDelegate->OnFrameResolved();
    if (surface->targetColorRT != 0)
    {
        // The surface's own context: framebuffer objects are not shared within a share group, and for the
        // main display it is the main display's context.
        CurrentContextScope scope(surface);
        // BindEngineBuffersGLES makes these two whenever a target framebuffer exists, so this
        // stops the program if the target was built without binding the engine buffers afterwards.
        if (surface->systemColorBuffer == nullptr || surface->systemDepthBuffer == nullptr)
        {
            std::fprintf(
                stderr,
                "Assertion failed: surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0\n");
            std::abort();
        }
        // The stretching blit needs a single-sampled source: the resolved handle when there is
        // multisampling, otherwise the engine color buffer, which is then the target texture
        // itself.
        BlitToSystemSurfaces(surface->resolvedColorBuffer != nullptr ? surface->resolvedColorBuffer
                                                                     : surface->engineColorBuffer,
                             surface->systemColorBuffer, surface->systemDepthBuffer);
    }
    // This must follow the blit, since it gives up the color of the multisample and target buffers
    // that the blit may have read.
    if (DiscardAvailable)
    {
        CurrentContextScope scope(surface);
        const GLenum all[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        if (surface->msaaFB != 0)
        {
            BindFramebufferThroughStateCache(1, surface->msaaFB);
            Invalidate(surface, GL_READ_FRAMEBUFFER, 3, all);
        }
        if (surface->targetFB != 0)
        {
            BindFramebufferThroughStateCache(0, surface->targetFB);
            Invalidate(surface, GL_FRAMEBUFFER, 3, all);
        }
        BindFramebufferThroughStateCache(0, surface->systemFB);
        // Starting at all + 1 with a count of 2 names depth and stencil only. The color attachment
        // has to survive, because it is the image about to be presented.
        Invalidate(surface, GL_FRAMEBUFFER, 2, all + 1);
    }
}

void PresentSurfaceGLES(TorvoDisplaySurfaceGLES* surface)
{
    // Nothing is shown for a surface without a context or whose system step has not run or was
    // released.
    if (surface->context == nullptr || surface->systemColorRB == 0)
        return;
    CurrentContextScope scope(surface);
    // PresentRenderbuffer is given only the target, so the system color renderbuffer must be the
    // one bound there.
    glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRB);
    TORVO_GLES_CHECK();
    surface->context->PresentRenderbuffer(GL_RENDERBUFFER);
    TORVO_GLES_CHECK();
}

// ---- Render-surface handles

RenderSurfaceHandle CreateRenderSurfaceGLES(RenderSurfaceHandle surface, bool color, uint32_t name,
                                            bool texture, uint32_t format,
                                            const RenderSurfaceDescriptor& desc)
{
    // Null asks for a new record; otherwise the given one is overwritten in place and the same
    // pointer comes back. The framebuffer field is not set here, so callers fill it in afterwards.
    if (surface == nullptr)
        surface = new ShellRenderSurface();
    surface->color = color;
    surface->placeholder = false;
    surface->texture = texture;
    surface->name = name;
    surface->format = format;
    surface->desc = desc;
    return surface;
}

// A record with name 0 for a buffer that has a size but no GL object, such as depth when it is
// disabled. The flag is set last because the call above clears it.
RenderSurfaceHandle CreatePlaceholderRenderSurface(RenderSurfaceHandle surface, bool color,
                                                   const RenderSurfaceDescriptor& desc)
{
    surface = CreateRenderSurfaceGLES(surface, color, 0, false, 0, desc);
    surface->placeholder = true;
    return surface;
}

// Null is accepted. The caller's own pointer is not changed, so it must be cleared or replaced by
// the caller.
void DestroyRenderSurface(RenderSurfaceHandle surface)
{
    delete surface;
}

void RegisterFramebufferForSurfacesGLES(RenderSurfaceHandle color, RenderSurfaceHandle depth,
                                        uint32_t framebuffer)
{
    if (color != nullptr)
        color->framebuffer = framebuffer;
    if (depth != nullptr)
        depth->framebuffer = framebuffer;
}

// Copies color only, with linear filtering when the sizes differ, as from 1024x768 to 2048x1536. A
// null source or system color makes it do nothing.
void BlitToSystemSurfaces(RenderSurfaceHandle source, RenderSurfaceHandle systemColor, RenderSurfaceHandle)
{
    if (source == nullptr || systemColor == nullptr)
        return;
    // Both bindings are read first and restored at the end. The draw side is bound directly with
    // GL_DRAW_FRAMEBUFFER so that the read binding set just before it stays in place.
    GLint read = 0, draw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    BindFramebufferThroughStateCache(1, source->framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, systemColor->framebuffer);
    TORVO_GLES_CHECK();
    glBlitFramebuffer(0, 0, source->desc.width, source->desc.height, 0, 0, systemColor->desc.width,
                      systemColor->desc.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    TORVO_GLES_CHECK();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)draw);
    TORVO_GLES_CHECK();
    BindFramebufferThroughStateCache(1, (uint32_t)read);
}

void AfterMainDisplaySurfaceRecreated(RenderSurfaceHandle, RenderSurfaceHandle)
{
    if (g_MainSurfaceListener != nullptr)
        g_MainSurfaceListener();
}

// A new listener replaces the earlier one, and null turns the notice off.
void SetMainDisplaySurfaceListener(void (*listener)())
{
    g_MainSurfaceListener = listener;
}

// Reports the framebuffer the engine draws into on the main display, with the target size rather
// than the system size. On false the outputs are left untouched. The color renderbuffer is 0 when
// the color is a texture, and the depth one is 0 when depth is disabled.
bool GetMainDisplayBackBufferGLES(uint32_t* framebuffer, uint32_t* colorRenderbuffer,
                                  uint32_t* depthRenderbuffer, int32_t* width, int32_t* height)
{
    // Tested first so that Instance() is reached only once a display is registered.
    if (!QueryDisplayCount())
        return false;
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    if (main == nullptr || main->surface() == nullptr || main->surface()->api == apiMetal)
        return false;
    TorvoDisplaySurfaceGLES* s = main->surfaceGLES();
    // No handle means the engine buffers are not bound yet or were released, and framebuffer 0
    // means there is nothing to draw into.
    if (s->engineColorBuffer == nullptr || s->engineColorBuffer->framebuffer == 0)
        return false;
    *framebuffer = s->engineColorBuffer->framebuffer;
    *colorRenderbuffer = s->engineColorBuffer->texture ? 0 : s->engineColorBuffer->name;
    *depthRenderbuffer = s->depthRB;
    *width = (int32_t)s->targetWidth;
    *height = (int32_t)s->targetHeight;
    return true;
}
