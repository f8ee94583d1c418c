#pragma once
// OpenGL ES display surfaces: the build and release steps of a TorvoDisplaySurfaceGLES, the once-per-process
// capability check, the scoped current context, and the per-frame preparation and presentation. Also the
// engine's render-surface handles that the steps create for the buffers (what the engine draws into).
#include <cstdint>

#include "Classes/Torvo/DisplayManager.h"

namespace gles
{
class EAGLContext;
}

// Process-wide capability flags (set by InitRenderingGLES).
extern int32_t MultisampleAvailable;
extern int32_t DiscardAvailable;
extern int32_t PackedDepthStencilAvailable;

// Prints "OpenGLES error 0x%04X in %s:%i\n" when GL has an error pending.
void CheckGLESErrorAt(const char* file, int line);
#define TORVO_GLES_CHECK() CheckGLESErrorAt(__FILE__, __LINE__)

// Binds a framebuffer through the OpenGL ES device's state cache (target 0 draw or both, 1 read), so that
// the cache stays true; raw GL when no device table is current.
void BindFramebufferThroughStateCache(int32_t target, uint32_t framebuffer);

class CurrentContextScope
{
public:
    explicit CurrentContextScope(gles::EAGLContext* context);
    explicit CurrentContextScope(TorvoDisplaySurfaceBase* surface);
    ~CurrentContextScope();
    CurrentContextScope(const CurrentContextScope&) = delete;
    CurrentContextScope& operator=(const CurrentContextScope&) = delete;

private:
    void Enter(gles::EAGLContext* context);
    gles::EAGLContext* m_Old = nullptr;
    gles::EAGLContext* m_New = nullptr;
};

void InitRenderingGLES();
std::unique_ptr<gles::EAGLContext> NewContextInShareGroup(gles::EAGLContext* context);
void MakeContextCurrentGLES(gles::EAGLContext* context);
gles::EAGLContext* GetCurrentContextGLES();

void BuildSystemSurfaceGLES(TorvoDisplaySurfaceGLES* surface);
void ReleaseSystemSurfaceGLES(TorvoDisplaySurfaceGLES* surface);
void BuildTargetSurfaceGLES(TorvoDisplaySurfaceGLES* surface);
void ReleaseTargetSurfaceGLES(TorvoDisplaySurfaceGLES* surface);
void BuildDepthSurfaceGLES(TorvoDisplaySurfaceGLES* surface);
void ReleaseDepthSurfaceGLES(TorvoDisplaySurfaceGLES* surface);
void BindEngineBuffersGLES(TorvoDisplaySurfaceGLES* surface);
void ReleaseEngineBuffersGLES(TorvoDisplaySurfaceGLES* surface);
void PreparePresentGLES(TorvoDisplaySurfaceGLES* surface);
void PresentSurfaceGLES(TorvoDisplaySurfaceGLES* surface);

// ---- The engine's render-surface handles
// A handle names one GL buffer with its size; the framebuffer holding a colour and depth pair is recorded
// on both, so that making the pair the render target binds that framebuffer.
struct RenderSurfaceDescriptor
{
    int32_t width = 0, height = 0, depth = 1, samples = 1;
};
struct ShellRenderSurface
{
    bool color = true;
    bool placeholder = false;
    bool texture = false; // the name is a texture (else a renderbuffer)
    uint32_t name = 0;
    uint32_t format = 0;
    RenderSurfaceDescriptor desc;
    uint32_t framebuffer = 0;
};
// Create (surface null) or update a handle on a GL buffer.
RenderSurfaceHandle CreateRenderSurfaceGLES(RenderSurfaceHandle surface, bool color, uint32_t name,
                                            bool texture, uint32_t format,
                                            const RenderSurfaceDescriptor& desc);
RenderSurfaceHandle CreatePlaceholderRenderSurface(RenderSurfaceHandle surface, bool color,
                                                   const RenderSurfaceDescriptor& desc);
void DestroyRenderSurface(RenderSurfaceHandle surface);
void RegisterFramebufferForSurfacesGLES(RenderSurfaceHandle color, RenderSurfaceHandle depth,
                                        uint32_t framebuffer);
// Copies the colour of the source surface's framebuffer into the system surfaces' framebuffer, scaled.
void BlitToSystemSurfaces(RenderSurfaceHandle source, RenderSurfaceHandle systemColor,
                          RenderSurfaceHandle systemDepth);
// The main display's buffers changed: the engine's back buffer becomes them.
void AfterMainDisplaySurfaceRecreated(RenderSurfaceHandle color, RenderSurfaceHandle depth);
// The engine side of AfterMainDisplaySurfaceRecreated (the OpenGL ES device re-reads its back buffer).
void SetMainDisplaySurfaceListener(void (*listener)());
// The main display's back buffer for the engine: its framebuffer, colour and depth buffers and size; false
// while it has none.
bool GetMainDisplayBackBufferGLES(uint32_t* framebuffer, uint32_t* colorRenderbuffer,
                                  uint32_t* depthRenderbuffer, int32_t* width, int32_t* height);
