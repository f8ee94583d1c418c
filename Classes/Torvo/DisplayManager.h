#pragma once
// Displays of the shell: one DisplayConnection per connected screen (its window, view and surface record),
// the process-wide DisplayManager that follows screen connects and disconnects, the surface records shared
// by both rendering back ends, and the C entry points through which the engine reaches displays.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/appkit/UIKit.h"
#include "platform/metal/Metal.h"

namespace gles
{
class EAGLContext;
}
struct ShellRenderSurface;
using RenderSurfaceHandle = ShellRenderSurface*;

// The head both surface records share.
struct TorvoDisplaySurfaceBase
{
    RenderSurfaceHandle engineColorBuffer = nullptr;
    RenderSurfaceHandle engineDepthBuffer = nullptr;
    RenderSurfaceHandle systemColorBuffer = nullptr;
    RenderSurfaceHandle systemDepthBuffer = nullptr;
    void* cvTextureCache = nullptr;
    void* cvTextureCacheTexture = nullptr;
    void* cvPixelBuffer = nullptr;
    uint32_t targetWidth = 0, targetHeight = 0;
    uint32_t systemWidth = 0, systemHeight = 0;
    int32_t msaaSamples = 0;
    int32_t useCVTextureCache = 0;
    int32_t srgb = 0;
    int32_t disableDepthAndStencil = 0;
    int32_t allowScreenshot = 0;
    int32_t api = 0;
};

struct TorvoDisplaySurfaceGLES : TorvoDisplaySurfaceBase
{
    ak::Layer* layer = nullptr;
    std::unique_ptr<gles::EAGLContext> context;
    uint32_t systemFB = 0;
    uint32_t systemColorRB = 0;
    uint32_t targetFB = 0;
    uint32_t targetColorRT = 0;
    uint32_t msaaFB = 0;
    uint32_t msaaColorRB = 0;
    RenderSurfaceHandle resolvedColorBuffer = nullptr;
    uint32_t depthRB = 0;
    uint32_t colorFormat = 0;
    uint32_t depthFormat = 0;
    TorvoDisplaySurfaceGLES();
    ~TorvoDisplaySurfaceGLES();
};

// The Metal record (its steps in DisplaySurfaceMTL.h): the view's layer, the Metal layer that hands out the
// drawables, the shell's Metal device and a command queue of it, the frame's drawable and its texture, the
// off-screen target and multisample texture, the depth and stencil buffer.
struct TorvoDisplaySurfaceMTL : TorvoDisplaySurfaceBase
{
    ak::Layer* layer = nullptr;
    mtl::Ref<mtl::MetalLayer> metalLayer;
    mtl::Device* device = nullptr;
    mtl::Ref<mtl::CommandQueue> commandQueue;
    mtl::Ref<mtl::Drawable> drawable;
    mtl::Ref<mtl::Texture> systemColorRB;
    mtl::Ref<mtl::Texture> targetColorRT;
    mtl::Ref<mtl::Texture> targetAAColorRT;
    mtl::Ref<mtl::Texture> depthRB;
    mtl::Ref<mtl::Texture> stencilRB;
    uint32_t colorFormat = 0;
};

struct RenderingSurfaceParams
{
    int32_t msaaSamples = 0;
    int32_t renderWidth = -1;
    int32_t renderHeight = -1;
    int32_t srgb = 0;
    int32_t disableDepthAndStencil = 0;
    int32_t useCVTextureCache = 0;
};

// Which rebuild steps the last recreateSurface ran (tests and diagnostics).
struct SurfaceRebuildSteps
{
    bool system = false, target = false, depth = false, engine = false;
    bool Any() const { return system || target || depth || engine; }
};

class DisplayConnection
{
public:
    explicit DisplayConnection(std::shared_ptr<ak::Screen> screen);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    void createWithWindowAndView(std::shared_ptr<ak::Window> window, std::shared_ptr<ak::View> view);
    void createView(bool useForRendering, bool showRightAway = true);
    void shouldShowWindow(bool show);
    void initRendering();
    void recreateSurface(RenderingSurfaceParams params);
    void present();
    void requestRenderingResolution(ak::Size size);
    // The OpenGL ES surface's context is dropped with what it alone held (its framebuffers, renderbuffers
    // and vertex arrays) and made again in the shared context's share group, and the surface is built again
    // in the size and options it had; the new context is current after. Between the two, with the new
    // context current and no surface yet, whenNew runs (the device forgets what the old context held). False
    // for a Metal surface or one without a context.
    bool replaceContextGLES(void (*whenNew)());

    ak::Screen* screen() const { return m_Screen.get(); }
    ak::Window* window() const { return m_Window.get(); }
    ak::View* view() const { return m_View.get(); }
    ak::Size screenSize() const { return m_ScreenSize; }
    TorvoDisplaySurfaceBase* surface() const { return m_Surface.get(); }
    TorvoDisplaySurfaceGLES* surfaceGLES() const;
    TorvoDisplaySurfaceMTL* surfaceMTL() const;
    bool needRecreateSurface() const { return m_NeedRecreateSurface; }
    ak::Size requestedRenderingSize() const { return m_RequestedRenderingSize; }
    const SurfaceRebuildSteps& lastRebuildSteps() const { return m_LastSteps; }

private:
    void releaseSurface();
    bool m_NeedRecreateSurface = false;
    ak::Size m_RequestedRenderingSize{-1, -1};
    std::shared_ptr<ak::Screen> m_Screen;
    std::shared_ptr<ak::Window> m_Window;
    std::shared_ptr<ak::View> m_View;
    ak::Size m_ScreenSize;
    std::unique_ptr<TorvoDisplaySurfaceBase> m_Surface;
    SurfaceRebuildSteps m_LastSteps;
};

class DisplayManager
{
public:
    // Creates the singleton; a second call logs "[DisplayManager Initialize] called after creating handler".
    static void Initialize();
    static DisplayManager& Instance();
    // Drops the singleton (tests and cleanup).
    static void Destroy();
    ~DisplayManager();

    void registerScreen(const std::shared_ptr<ak::Screen>& screen);
    DisplayConnection* display(const ak::Screen* screen) const;
    bool displayAvailable(const ak::Screen* screen) const;
    size_t displayCount() const { return m_Connections.size(); }
    DisplayConnection* mainDisplay() const { return m_MainDisplay; }
    // Every connection that has a surface, in the map's order.
    template <class F> void enumerateDisplays(F&& f) const
    {
        for (const auto& entry : m_Connections)
            if (entry.second->surface() != nullptr)
                f(*entry.second);
    }
    void startFrameRendering();
    void endFrameRendering();
    void present();
    void screenDidConnect(ak::Screen* screen);
    void screenDidDisconnect(ak::Screen* screen);
    void updateDisplayListInTorvo();

private:
    DisplayManager();
    std::map<const ak::Screen*, std::unique_ptr<DisplayConnection>> m_Connections;
    DisplayConnection* m_MainDisplay = nullptr;
    uint64_t m_ConnectToken = 0, m_DisconnectToken = 0;
};

// The screen scale: the native scale (1 when it is not a number), else the scale.
double ScreenScale(const ak::Screen& screen);

// C entry points for the engine.
size_t QueryDisplayCount();
bool QueryDisplayConnected(const ak::Screen* screen);
void QueryDisplaySystemSize(const ak::Screen* screen, int32_t* width, int32_t* height);
void QueryDisplayRenderingSize(const ak::Screen* screen, int32_t* width, int32_t* height);
// The same for the script class Display, whose handle is the screen's address; a handle of 0 (the one
// display the scripts' list starts with) names the main display.
void QueryScriptDisplaySystemSize(void* display, int32_t* width, int32_t* height);
void QueryScriptDisplayRenderingSize(void* display, int32_t* width, int32_t* height);
void EnsureDisplaySurface(DisplayConnection* connection);
gles::EAGLContext* MainDisplayContextGLES();
void StartDisplaysFrame();
void ReleaseDisplaysEngineBuffers();
void TargetMainDisplayBuffers();

// Installs the display manager, the game view's surface steps, the view hierarchy and the input services
// into the application controller's hooks and the engine's display queries (the shell's start-up does this).
void InstallShellDisplayServices();
// The OpenGL ES device's side: its master context is the main display's, its back buffer the main
// display's engine buffers, and its present the display manager's (done when the shell makes the device).
void InstallShellDeviceOptionsGLES();
gles::EAGLContext* ShellMasterContextGLES();
void ShellPresentGLES();
