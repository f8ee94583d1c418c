#include "Classes/ContextGLES.h"

#include "Classes/TorvoAppController.h"
#include "engine/camera/RenderManager.h"
#include "platform/gles/EAGL.h"

namespace
{
gles::EAGLContext* (*g_SurfaceQuery)() = nullptr;
gles::EAGLContext* g_Shared = nullptr;
gles::EAGLContext* g_Surface = nullptr;

gles::EAGLContext* QuerySurfaceContext()
{
    return g_SurfaceQuery != nullptr ? g_SurfaceQuery() : GetSharedGLESContext();
}
} // namespace

namespace ContextGLES
{
void SetSurfaceContextQuery(gles::EAGLContext* (*query)())
{
    g_SurfaceQuery = query;
}

bool Create()
{
    g_Shared = GetSharedGLESContext();
    InitMainDisplayRendering();
    g_Surface = QuerySurfaceContext();
    if (g_Surface == nullptr)
        g_Surface = QuerySurfaceContext();
    gles::EAGLContext::SetCurrentContext(g_Surface);
    if (RenderManager* cameras = GetRenderManager())
        cameras->OnScreenSizeChanged();
    return g_Shared != nullptr;
}

void Destroy()
{
    g_Surface = nullptr;
    g_Shared = nullptr;
}

bool MakeCurrent()
{
    if (g_Surface == nullptr)
    {
        g_Surface = QuerySurfaceContext();
        if (g_Surface == nullptr)
            g_Surface = QuerySurfaceContext();
    }
    gles::EAGLContext::SetCurrentContext(g_Surface);
    return true;
}

void ReleaseCurrent()
{
    gles::EAGLContext::SetCurrentContext(nullptr);
}

gles::EAGLContext* GetCurrent()
{
    return gles::EAGLContext::CurrentContext();
}

gles::EAGLContext* GetSharedContext()
{
    return g_Shared;
}

gles::EAGLContext* GetSurfaceContext()
{
    return g_Surface;
}

void Present(const TorvoFrameStats* stats)
{
    NotifyPresent(stats);
}

bool IsValid()
{
    return true;
}

bool NeedsReset(bool* needsReset)
{
    if (needsReset != nullptr)
        *needsReset = false;
    return true;
}
} // namespace ContextGLES
