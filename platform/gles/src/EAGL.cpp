/*
 * Creates OpenGL ES and desktop core contexts through EGL and shows a layer's renderbuffer on its
 * window or on an offscreen pbuffer. One process-wide state behind a recursive mutex holds the
 * display and a record for each layer, while the current context is tracked per thread. A frame
 * starts with RenderbufferStorageFromDrawable, which sizes the bound renderbuffer and records it
 * for the layer; PresentRenderbuffer later finds the layer by that renderbuffer and blits it to
 * the layer's surface. The display is opened on first need, and ShutdownDisplay returns the state
 * to where it can be opened again.
 */
#include "platform/gles/EAGL.h"

#include "platform/appkit/Backend.h"
#include "platform/appkit/UIKit.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#if defined(__linux__)
#include <dirent.h>
#include <sched.h>
#endif

namespace gles
{
namespace
{
// What is kept about a layer between giving its renderbuffer storage and presenting it.
// Renderbuffer names are unique only within a share group, so a lookup has to match the name and
// sharegroup together.
struct LayerState
{
    GLuint renderbuffer = 0;
    uint32_t width = 0, height = 0;
    // The window seen at the last storage call; a different one at the next call makes the old
    // surface go.
    uintptr_t nativeWindow = 0;
    // Owned by this record: destroyed when it is replaced, in ForgetLayer or in ShutdownDisplay.
    // While it is EGL_NO_SURFACE, a present only flushes.
    EGLSurface surface = EGL_NO_SURFACE;
    bool pbuffer = false;         // the surface is an offscreen window's pbuffer
    uint64_t surfacePresents = 0; // frames copied to the window's surface
    // Compared as an identity, never dereferenced.
    const void* sharegroup = nullptr;
};

struct DisplayState
{
    // Recursive because a holder may call a function that locks again, as ~EAGLContext does with
    // SetCurrentContext.
    std::recursive_mutex mutex;
    // Set before the first attempt, so a failed open is not repeated until ShutdownDisplay clears
    // it.
    bool tried = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    bool headless = true;
    // Whether a context can be current with no surface. When false, each context gets a 1x1
    // pbuffer of its own.
    bool surfaceless = false;
    std::string error;
    // Keyed by address, so ForgetLayer has to run before another layer can take the same address.
    std::map<const ak::Layer*, LayerState> layers;
};

DisplayState& State()
{
    // Built on first use, and the language makes that first use thread-safe.
    static DisplayState s;
    return s;
}

// Follows EGL's own current context, which is also kept per thread. It does not own the context;
// the destructor clears it when the context is current on the destroying thread.
thread_local EAGLContext* t_Current = nullptr;

// Replaces the previous text. Success does not clear it, so LastError tells something only right
// after a failure.
void SetError(const std::string& text)
{
    State().error = text;
}

// Looks for a whole word in a space-separated list. A hit counts only between spaces or the ends
// of the list: "EGL_EXT_platform" is not found in "EGL_EXT_platform_x11", because the character
// after the hit is '_'. The search then goes on behind the hit. A null list, as eglQueryString
// returns on failure, contains nothing.
bool HasExtension(const char* list, const char* name)
{
    if (list == nullptr)
        return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            return true;
    return false;
}

// Mesa's software rasteriser draws on threads of its own ("llvmpipe-N", there once a context is made),
// which a flush wakes while the thread that drew goes on to its next frame: woken as ordinary threads they
// take that thread's processor (wake-up preemption), and it waits, runnable, in whatever it does next
// (the physics step, script updates). As batch threads, like the job workers, they are not preferred on
// waking: they run on free processors and share time with the drawing thread as before. Called after
// each context is made; threads already made batch are left alone.
void MakeRasteriserThreadsBatch()
{
#if defined(__linux__)
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return;
    while (const dirent* entry = readdir(tasks))
    {
        const int tid = std::atoi(entry->d_name);
        // The "." and ".." entries turn into 0 and are skipped here.
        if (tid <= 0)
            continue;
        char path[64];
        char name[32] = {};
        std::snprintf(path, sizeof(path), "/proc/self/task/%d/comm", tid);
        FILE* comm = std::fopen(path, "r");
        // A thread can end between the listing and this open; it is then passed over.
        if (comm == nullptr)
            continue;
        // Nine characters cover "llvmpipe-" alone, so any thread number matches and the newline
        // that fgets keeps does not matter.
        const bool rasteriser =
            std::fgets(name, sizeof(name), comm) != nullptr && std::strncmp(name, "llvmpipe-", 9) == 0;
        std::fclose(comm);
        // Only threads under the default policy are changed; one with another policy keeps it.
        if (rasteriser && sched_getscheduler(tid) == SCHED_OTHER)
        {
            sched_param param{};
            // The zeroed param matters, since Linux accepts only priority 0 for SCHED_BATCH. The
            // result is ignored because a refusal affects timing, not drawing.
            sched_setscheduler(tid, SCHED_BATCH, &param);
        }
    }
    closedir(tasks);
#endif
}

// Opens the display once: the window system's when the back end has one, else a surfaceless one.
bool OpenDisplay()
{
    DisplayState& s = State();
    if (s.tried)
        return s.display != EGL_NO_DISPLAY;
    s.tried = true;
    ak::NativeDisplay native;
    if (ak::Backend* backend = ak::CurrentBackend())
        native = backend->GetNativeDisplay();
    // Client extensions are asked for without a display, since they decide how the display is
    // obtained.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    EGLDisplay display = EGL_NO_DISPLAY;
    if (native.kind == ak::NativeDisplay::Kind::X11 && native.handle != nullptr)
    {
        // There is no fallback in this branch: without the X11 platform extension the display
        // stays EGL_NO_DISPLAY and opening fails below.
        if (getPlatformDisplay != nullptr && HasExtension(clientExtensions, "EGL_EXT_platform_x11"))
            display = getPlatformDisplay(EGL_PLATFORM_X11_EXT, native.handle, nullptr);
        s.headless = false;
    }
    else
    {
        if (getPlatformDisplay != nullptr && HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
            display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY)
            display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        s.headless = true;
    }
    if (display == EGL_NO_DISPLAY)
    {
        SetError("no EGL display");
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
    {
        char text[64];
        std::snprintf(text, sizeof(text), "eglInitialize failed (0x%04X)", (unsigned)eglGetError());
        SetError(text);
        return false;
    }
    s.surfaceless = HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    // Stored only after eglInitialize succeeded, so any other function that finds a display here
    // can use it without initialising it.
    s.display = display;
    return true;
}

EGLint RenderableBit(int api)
{
    // Tested before the version comparison, so the constant's own value plays no part there.
    // Otherwise an api of 2 gives the ES2 bit and 3 the ES3 bit.
    if (api == kAPIOpenGLCore)
        return EGL_OPENGL_BIT;
    return api >= 3 ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_ES2_BIT;
}

// Takes EGL's first match with at least 8 bits in each colour channel, or returns null. With
// window set, the config must fit both windows and pbuffers, because one context's config is used
// to make either kind of surface for a layer.
EGLConfig ChooseConfig(EGLDisplay display, int api, bool window)
{
    EGLint surfaceType = window ? EGL_WINDOW_BIT | EGL_PBUFFER_BIT : EGL_PBUFFER_BIT;
    if (!window && State().surfaceless)
        surfaceType = 0; // any config works without a surface
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE,
                                 RenderableBit(api),
                                 EGL_SURFACE_TYPE,
                                 surfaceType,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, with a count of 0, so both results are
    // tested.
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1)
        return nullptr;
    return config;
}
} // namespace

struct EAGLContext::Impl
{
    EGLContext context = EGL_NO_CONTEXT;
    // Kept because a layer's surface is made later and has to be compatible with the context that
    // draws to it.
    EGLConfig config = nullptr;
    EGLSurface pbuffer = EGL_NO_SURFACE; // when surfaceless contexts are not offered
    // The int's value is not used. A context made with shareWith copies the pointer and others get
    // a new one, so equal pointers mean one group. The address can't be reused while a context of
    // the group holds it.
    std::shared_ptr<int> sharegroup;     // identity of the share group
    GLuint boundForPresent = 0;
};

std::unique_ptr<EAGLContext> EAGLContext::Create(int api, EAGLContext* shareWith)
{
    if (api != kAPIOpenGLES2 && api != kAPIOpenGLES3)
    {
        SetError("unknown OpenGL ES API");
        return nullptr;
    }
    // Only the major version is asked for, so EGL may give a later compatible minor version.
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, api, EGL_NONE};
    return CreateOf(api, attributes, shareWith);
}

std::unique_ptr<EAGLContext> EAGLContext::CreateDesktopCore(int major, int minor, EAGLContext* shareWith)
{
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 major,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 minor,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    return CreateOf(kAPIOpenGLCore, attributes, shareWith);
}

// Makes a context without making it current. Each failure leaves an error text and returns null.
std::unique_ptr<EAGLContext> EAGLContext::CreateOf(int api, const int32_t* attributes, EAGLContext* shareWith)
{
    DisplayState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (!OpenDisplay())
        return nullptr;
    const bool desktop = api == kAPIOpenGLCore;
    // eglCreateContext makes a context for the API bound to the thread, so that API is bound
    // first. Every way out from here binds OpenGL ES again.
    if (!eglBindAPI(desktop ? EGL_OPENGL_API : EGL_OPENGL_ES_API))
    {
        SetError(desktop ? "eglBindAPI failed: no desktop OpenGL" : "eglBindAPI failed");
        eglBindAPI(EGL_OPENGL_ES_API);
        return nullptr;
    }
    // On a display with windows the config has to support them, even if this context never draws
    // to one.
    EGLConfig config = ChooseConfig(s.display, api, !s.headless);
    if (config == nullptr)
    {
        SetError(desktop ? std::string("no EGL configuration for desktop OpenGL")
                         : "no EGL configuration for OpenGL ES " + std::to_string(api));
        eglBindAPI(EGL_OPENGL_ES_API);
        return nullptr;
    }
    EGLContext share = shareWith ? shareWith->m_Impl->context : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(s.display, config, share, attributes);
    // The thread's bound API stays OpenGL ES, what every other call of this layer expects.
    eglBindAPI(EGL_OPENGL_ES_API);
    if (context == EGL_NO_CONTEXT)
    {
        char text[80];
        std::snprintf(text, sizeof(text), "eglCreateContext failed (0x%04X)", (unsigned)eglGetError());
        SetError(text);
        return nullptr;
    }
    MakeRasteriserThreadsBatch();
    std::unique_ptr<EAGLContext> out(new EAGLContext());
    out->m_API = api;
    out->m_Impl = std::make_unique<Impl>();
    out->m_Impl->context = context;
    out->m_Impl->config = config;
    out->m_Impl->sharegroup = shareWith ? shareWith->m_Impl->sharegroup : std::make_shared<int>(0);
    // Without surfaceless support eglMakeCurrent needs a real surface, and one pixel is enough
    // since drawing goes to framebuffer objects. If this fails, destroying out also destroys the
    // context just made.
    if (!s.surfaceless)
    {
        const EGLint pbuffer[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        out->m_Impl->pbuffer = eglCreatePbufferSurface(s.display, config, pbuffer);
        if (out->m_Impl->pbuffer == EGL_NO_SURFACE)
        {
            SetError("eglCreatePbufferSurface failed");
            return nullptr;
        }
    }
    return out;
}

EAGLContext::~EAGLContext()
{
    if (!m_Impl)
        return;
    DisplayState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // Released first when current here, because EGL puts off destroying a context for as long as
    // it is current.
    if (t_Current == this)
        SetCurrentContext(nullptr);
    if (m_Impl->pbuffer != EGL_NO_SURFACE)
        eglDestroySurface(s.display, m_Impl->pbuffer);
    if (m_Impl->context != EGL_NO_CONTEXT)
        eglDestroyContext(s.display, m_Impl->context);
}

bool EAGLContext::SharesWith(const EAGLContext& other) const
{
    // Compares pointers, so a context shares with itself and with those created from it, directly
    // or through another member of the group.
    return m_Impl->sharegroup == other.m_Impl->sharegroup;
}

// Makes a context current on the calling thread, or releases the current one when given null.
bool EAGLContext::SetCurrentContext(EAGLContext* context)
{
    DisplayState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // With no display open there is nothing to make current, so only a release can succeed.
    if (s.display == EGL_NO_DISPLAY)
    {
        t_Current = nullptr;
        return context == nullptr;
    }
    // Already current on this thread: making it current again would only repeat the driver's work.
    if (context == t_Current)
        return true;
    // EGL releases the context of the thread's bound API: a desktop context is released under its own.
    const bool desktopCurrent = t_Current != nullptr && t_Current->m_API == kAPIOpenGLCore;
    // Two cases need a release: a null context, and a change from desktop OpenGL to OpenGL ES. The
    // second goes on below to make the new context current.
    if (context == nullptr || (desktopCurrent && context->m_API != kAPIOpenGLCore))
    {
        if (desktopCurrent)
            eglBindAPI(EGL_OPENGL_API);
        eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (desktopCurrent)
            eglBindAPI(EGL_OPENGL_ES_API);
        // Cleared before the new context is tried, so if that fails t_Current correctly says that
        // none is current.
        t_Current = nullptr;
        if (context == nullptr)
            return true;
    }
    // This is EGL_NO_SURFACE when the display offers surfaceless contexts.
    EGLSurface surface = context->m_Impl->pbuffer;
    // On failure EGL keeps the previous binding, so t_Current is left alone too.
    if (!eglMakeCurrent(s.display, surface, surface, context->m_Impl->context))
    {
        SetError("eglMakeCurrent failed");
        return false;
    }
    t_Current = context;
    return true;
}

EAGLContext* EAGLContext::CurrentContext()
{
    return t_Current;
}

// Gives the bound renderbuffer storage of the drawable's size and prepares the layer's surface. It
// has to be called again when the drawable changes size. Trouble with the surface only sets the
// error text and still returns true: the renderbuffer can be drawn to, and a present without a
// surface flushes.
bool EAGLContext::RenderbufferStorageFromDrawable(unsigned target, ak::Layer* layer)
{
    if (layer == nullptr || t_Current != this || target != GL_RENDERBUFFER)
    {
        SetError("renderbuffer storage needs a layer, the current context and GL_RENDERBUFFER");
        return false;
    }
    const uint32_t w = layer->DrawableWidth(), h = layer->DrawableHeight();
    if (w == 0 || h == 0)
    {
        SetError("the layer's drawable is empty");
        return false;
    }
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    if (bound == 0)
    {
        SetError("no renderbuffer is bound");
        return false;
    }
    // Older errors are drained so that the check after glRenderbufferStorage sees only its own.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, (GLsizei)w, (GLsizei)h);
    if (glGetError() != GL_NO_ERROR)
    {
        SetError("glRenderbufferStorage failed");
        return false;
    }
    DisplayState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    LayerState& ls = s.layers[layer];
    ls.renderbuffer = (GLuint)bound;
    ls.width = w;
    ls.height = h;
    ls.sharegroup = m_Impl->sharegroup.get();
    const uintptr_t window = layer->NativeWindow();
    ak::Backend* backend = ak::CurrentBackend();
    const bool offscreen = window == 0 && backend != nullptr && backend->PresentsOffscreen(*layer);
    // A window surface is kept while the window stays the same. A pbuffer has a fixed size, so it
    // is destroyed here and remade each time.
    if ((window != ls.nativeWindow || offscreen || ls.pbuffer) && ls.surface != EGL_NO_SURFACE)
    {
        eglDestroySurface(s.display, ls.surface);
        ls.surface = EGL_NO_SURFACE;
    }
    ls.nativeWindow = window;
    ls.pbuffer = false;
    if (offscreen)
    {
        // An offscreen window: a pbuffer of the drawable's size stands for the window's surface.
        const EGLint size[] = {EGL_WIDTH, (EGLint)w, EGL_HEIGHT, (EGLint)h, EGL_NONE};
        ls.surface = eglCreatePbufferSurface(s.display, m_Impl->config, size);
        ls.pbuffer = ls.surface != EGL_NO_SURFACE;
        if (!ls.pbuffer)
            SetError("the offscreen window's pbuffer could not be made");
    }
    if (window != 0 && ls.surface == EGL_NO_SURFACE && !s.headless)
    {
        // The X11 window id, passed by address as the platform window of EGL 1.5.
        auto createWindowSurface =
            (PFNEGLCREATEPLATFORMWINDOWSURFACEEXTPROC)eglGetProcAddress("eglCreatePlatformWindowSurfaceEXT");
        unsigned long xid = (unsigned long)window;
        if (createWindowSurface != nullptr)
            ls.surface = createWindowSurface(s.display, m_Impl->config, &xid, nullptr);
        if (ls.surface == EGL_NO_SURFACE)
            SetError("the layer's window surface could not be made");
    }
    return true;
}

// Shows the bound renderbuffer on the layer it was given storage for. Returns false when no layer
// matches.
bool EAGLContext::PresentRenderbuffer(unsigned target)
{
    if (t_Current != this || target != GL_RENDERBUFFER)
        return false;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    DisplayState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    for (auto& [layer, ls] : s.layers)
    {
        // Another share group may use the same name for another renderbuffer, hence the group
        // test. Zero means nothing is bound and matches no layer.
        if (ls.renderbuffer != (GLuint)bound || ls.sharegroup != m_Impl->sharegroup.get() || bound == 0)
            continue;
        // Counted also for layers without a surface, because ReadPresentedPixels refuses a layer
        // whose count is 0. The cast is needed as the map's keys are const pointers.
        const_cast<ak::Layer*>(layer)->presentedFrames++;
        if (ls.surface == EGL_NO_SURFACE)
        {
            // There is nothing to copy to; the frame stays in the renderbuffer, where
            // ReadPresentedPixels can read it.
            glFlush();
            return true;
        }
        // Copy the renderbuffer onto the window's back buffer, show it, then return to the context's own
        // surface with the engine's framebuffer bindings untouched.
        GLint readFbo = 0, drawFbo = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  ls.renderbuffer);
        bool ok = eglMakeCurrent(s.display, ls.surface, ls.surface, m_Impl->context);
        if (ok)
        {
            // The surface may differ in size from the storage, for example after a window resize.
            // The blit then scales: a 800x600 renderbuffer fills a 1024x768 window.
            EGLint sw = 0, sh = 0;
            eglQuerySurface(s.display, ls.surface, EGL_WIDTH, &sw);
            eglQuerySurface(s.display, ls.surface, EGL_HEIGHT, &sh);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
            // Framebuffer 0 now means the layer's surface, because eglMakeCurrent has changed the
            // default framebuffer.
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, (GLint)ls.width, (GLint)ls.height, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT,
                              GL_LINEAR);
            // A pbuffer has no back buffer to swap: the blit is the present.
            ok = ls.pbuffer ? true : eglSwapBuffers(s.display, ls.surface);
            // No swap follows to push the commands out, so this waits until the pbuffer holds the
            // finished frame.
            if (ls.pbuffer)
                glFinish();
            ++ls.surfacePresents;
            eglMakeCurrent(s.display, m_Impl->pbuffer, m_Impl->pbuffer, m_Impl->context);
        }
        glDeleteFramebuffers(1, &fbo);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)readFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)drawFbo);
        return ok;
    }
    return false;
}

// Opens the display and looks for an ES 2 config. No context is made, so a later Create can still
// fail.
bool IsAvailable()
{
    DisplayState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (!OpenDisplay())
        return false;
    if (ChooseConfig(s.display, kAPIOpenGLES2, !s.headless) == nullptr)
    {
        SetError("no OpenGL ES configuration");
        return false;
    }
    return true;
}

bool IsHeadless()
{
    DisplayState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // Opened first, because headless is decided while opening.
    OpenDisplay();
    return s.headless;
}

std::string LastError()
{
    DisplayState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return s.error;
}

// Reads the layer's renderbuffer, not its window, so drawing done since the last present shows
// too. The current context must belong to the share group of that renderbuffer. Rows come bottom
// first, as GL returns them, and a 2x2 drawable gives 16 bytes.
bool ReadPresentedPixels(const ak::Layer* layer, std::vector<uint8_t>& rgba, uint32_t& width,
                         uint32_t& height)
{
    EAGLContext* current = EAGLContext::CurrentContext();
    if (current == nullptr)
        return false;
    LayerState ls;
    {
        DisplayState& s = State();
        std::lock_guard<std::recursive_mutex> lock(s.mutex);
        auto it = s.layers.find(layer);
        if (it == s.layers.end() || layer->presentedFrames == 0)
            return false;
        // Copied so that the GL calls below run without holding the lock.
        ls = it->second;
    }
    GLint readFbo = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, ls.renderbuffer);
    const bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete)
    {
        // The cast on the first factor makes the whole product size_t, so large sizes are not cut
        // to 32 bits.
        rgba.assign((size_t)ls.width * ls.height * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, (GLsizei)ls.width, (GLsizei)ls.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        width = ls.width;
        height = ls.height;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)readFbo);
    glDeleteFramebuffers(1, &fbo);
    return complete && glGetError() == GL_NO_ERROR;
}

uint64_t SurfacePresentCount(const ak::Layer* layer)
{
    DisplayState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    auto it = s.layers.find(layer);
    // Zero stands both for an unknown layer and for one that has had no frame copied to a surface.
    return it != s.layers.end() ? it->second.surfacePresents : 0;
}

// Destroys the layer's surface and drops its record; an unknown layer is ignored. The layer itself
// is not dereferenced, only its address is used.
void ForgetLayer(const ak::Layer* layer)
{
    DisplayState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    auto it = s.layers.find(layer);
    if (it == s.layers.end())
        return;
    if (it->second.surface != EGL_NO_SURFACE)
        eglDestroySurface(s.display, it->second.surface);
    s.layers.erase(it);
}

void ShutdownDisplay()
{
    DisplayState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (s.display == EGL_NO_DISPLAY)
    {
        // An earlier open may have failed; clearing this allows another attempt.
        s.tried = false;
        return;
    }
    // Releases only the calling thread's context, since EGL's current context is per thread.
    eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    t_Current = nullptr;
    for (auto& [layer, ls] : s.layers)
        if (ls.surface != EGL_NO_SURFACE)
            eglDestroySurface(s.display, ls.surface);
    s.layers.clear();
    // The surfaces are destroyed before this call, while the display is still initialised.
    eglTerminate(s.display);
    s.display = EGL_NO_DISPLAY;
    // The next call that needs a display opens one again, using the back end that is current by
    // then.
    s.tried = false;
}
} // namespace gles
