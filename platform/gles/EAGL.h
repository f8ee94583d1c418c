#pragma once
// OpenGL ES rendering contexts in the manner of the platform's EAGL: contexts of API 2 or 3 in share groups,
// a current context per thread, renderbuffer storage taken from a layer's drawable and presentation of a
// renderbuffer on its layer. Built on EGL: surfaceless (or a small pbuffer) when no window system is in use,
// the window behind the layer when the windowed back end shows one. EGL and GL headers stay inside.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ak
{
class Layer;
}

namespace gles
{
enum : int
{
    kAPIOpenGLES2 = 2,
    kAPIOpenGLES3 = 3,
    // A desktop core-profile context (EGL's OpenGL API). The shell never asks for one; tests of the graphics
    // device's desktop levels do.
    kAPIOpenGLCore = 10,
};

class EAGLContext
{
public:
    // A new context of the API (2 or 3), in the share group of shareWith when given; null when this system
    // cannot make one (LastError tells why).
    static std::unique_ptr<EAGLContext> Create(int api, EAGLContext* shareWith = nullptr);
    // A desktop core-profile context of at least version major.minor (the driver gives its highest
    // compatible one); its API() is kAPIOpenGLCore. Null when EGL has no desktop OpenGL here.
    static std::unique_ptr<EAGLContext> CreateDesktopCore(int major, int minor, EAGLContext* shareWith = nullptr);
    ~EAGLContext();
    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

    int API() const { return m_API; }
    // Contexts of one share group see each other's GL objects.
    bool SharesWith(const EAGLContext& other) const;

    // Makes the context current on the calling thread (null: none); false when EGL refuses.
    static bool SetCurrentContext(EAGLContext* context);
    static EAGLContext* CurrentContext();

    // Allocates storage for the renderbuffer bound to target (GL_RENDERBUFFER) in the size and colour format
    // of the layer's drawable (RGBA8), and ties that renderbuffer to the layer for presentation. The context
    // must be current. False when the drawable is empty or GL reports an error.
    bool RenderbufferStorageFromDrawable(unsigned target, ak::Layer* layer);
    // Shows the renderbuffer bound to target on its layer: copied to the layer's window when it has one,
    // else kept for read-back. Counts the layer's presented frames. False when no layer is tied to it.
    bool PresentRenderbuffer(unsigned target);

    struct Impl;

private:
    EAGLContext() = default;
    // A context of the API with EGL's context attributes (ended by EGL_NONE).
    static std::unique_ptr<EAGLContext> CreateOf(int api, const int32_t* attributes, EAGLContext* shareWith);
    int m_API = 0;
    std::unique_ptr<Impl> m_Impl;
};

// Whether an EGL display with OpenGL ES can be opened here; the reason in LastError otherwise.
bool IsAvailable();
// Whether contexts are made without a window system.
bool IsHeadless();
// The text of the last failure of this layer.
std::string LastError();
// An OpenGL ES entry point by name, or null. Names the running program exports resolve directly; an extension
// entry point resolves only while the current context advertises its extension (EGL's own lookup answers
// non-null even for names no driver implements).
void* GetProcAddress(const char* name);
// The extension that provides a suffixed entry point this layer knows, or null.
const char* ExtensionOfEntryPoint(const char* name);
// Whether the current context lists the extension.
bool CurrentContextHasExtension(const char* extension);

// Reads back the pixels of the renderbuffer last presented on the layer: rows bottom first, RGBA8. Needs a
// current context of the share group that presented it. False when nothing was presented on the layer.
bool ReadPresentedPixels(const ak::Layer* layer, std::vector<uint8_t>& rgba, uint32_t& width,
                         uint32_t& height);
// Frames of the layer copied to its window's surface (a window, or an offscreen window's pbuffer).
uint64_t SurfacePresentCount(const ak::Layer* layer);
// Drops what this layer knows of a layer (its window surface and presented renderbuffer).
void ForgetLayer(const ak::Layer* layer);
// Closes the display and every surface; contexts must be destroyed first.
void ShutdownDisplay();
} // namespace gles
