/*
 * Tracks the shared and the surface OpenGL ES context for the graphics device and makes the
 * surface one current or releases it. Create fills both pointers, MakeCurrent fetches the surface
 * context again when it is null, and ReplaceLostContext points it at the rebuilt display's
 * context. Both pointers are borrowed: nothing here retains or frees a context.
 */
#include "Classes/ContextGLES.h"

#include <cstdlib>
#include <cstring>

#include "Classes/Torvo/DisplayManager.h"
#include "Classes/Torvo/DisplaySurfaceGLES.h"
#include "Classes/TorvoAppController.h"
#include "engine/camera/RenderManager.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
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
    // A null answer is asked for once more. If it stays null, no context is current and
    // MakeCurrent queries again later.
    if (g_Surface == nullptr)
        g_Surface = QuerySurfaceContext();
    gles::EAGLContext::SetCurrentContext(g_Surface);
    if (RenderManager* cameras = GetRenderManager())
        cameras->OnScreenSizeChanged();
    // Only the shared context decides the result; a null surface context does not make Create
    // fail.
    return g_Shared != nullptr;
}

void Destroy()
{
    // Forgets the pointers only; the thread's current context stays as it is until ReleaseCurrent.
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

bool ReplaceLostContext()
{
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    if (main == nullptr || main->surface() == nullptr || !IsGfxDevice())
        return false;
    // Two different device objects mean that calls do not go straight to the real device, so the
    // context cannot be swapped from here. This is tested before the display is touched.
    if (&GetGfxDevice() != &GetRealGfxDevice())
    {
        TORVO_ERROR("The OpenGL ES context cannot be made again while the render thread owns it");
        return false;
    }
    // The device forgets the old context's objects before the surfaces are built in the new one: its state
    // cache would otherwise skip binds it believes done.
    if (!main->replaceContextGLES([] { GetGfxDevice().ReloadResources(); }))
        return false;
    // The old pointer belonged to the replaced context, so it is refreshed before being made
    // current; the device calls below then run in the new context.
    g_Surface = main->surfaceGLES()->context.get();
    gles::EAGLContext::SetCurrentContext(g_Surface);
    // The master context's state, now the new context's, and the display's new buffers as the back buffer.
    GetGfxDevice().SetActiveContext(reinterpret_cast<void*>(1));
    AfterMainDisplaySurfaceRecreated(main->surface()->engineColorBuffer, main->surface()->engineDepthBuffer);
    if (RenderManager* cameras = GetRenderManager())
        cameras->OnScreenSizeChanged();
    return true;
}

bool LosesContextInBackground()
{
    const char* value = std::getenv("TORVO_GL_CONTEXT_LOST_IN_BACKGROUND");
    // Only the exact text "1" counts; "true" or "01" answers false.
    return value != nullptr && std::strcmp(value, "1") == 0;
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
