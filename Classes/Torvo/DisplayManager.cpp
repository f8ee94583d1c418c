/*
 * Keeps one connection per screen, each with its window, view and rendering surface, and drives
 * them through the frame. The manager registers the screens present at its creation, follows
 * connect and disconnect notifications, and passes frame start, frame end and present on to its
 * connections. A connection gets a view first, then a surface record from initRendering, and
 * recreateSurface then rebuilds just the buffers whose inputs changed. The record's api field
 * decides which concrete type it is cast to, so it must match the type that was allocated. The
 * free functions at the end are the entry points for the engine and scripts.
 */
#include "Classes/Torvo/DisplayManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Classes/DeferredEvents.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/Torvo/DisplaySurfaceGLES.h"
#include "Classes/Torvo/DisplaySurfaceMTL.h"
#include "Classes/TorvoAppController.h"
#include "engine/core/utilities/Logging.h"
#include "platform/appkit/Foundation.h"
#include "platform/gles/EAGL.h"

namespace
{
// Kept for the life of the process (cleanup destroys it): the notification centre it observes may go first
// at exit.
DisplayManager* g_DisplayManager = nullptr;

// A rendering view for external screens: its layer is the selected API's.
class ExternalRenderingView : public ak::View
{
public:
    using ak::View::View;
    // The layer kind has to match the API, since initRendering hands this view's layer to the
    // surface record.
    ak::LayerKind LayerKindForView() const override
    {
        return TorvoSelectedRenderingAPI() == apiMetal ? ak::LayerKind::Metal : ak::LayerKind::EAGL;
    }
};

// Tells whether the system surface exists: on Metal the current colour buffer, on OpenGL ES a
// non-zero framebuffer name.
bool HasDisplayableBuffer(const TorvoDisplaySurfaceBase* surface)
{
    if (surface->api == apiMetal)
        return static_cast<const TorvoDisplaySurfaceMTL*>(surface)->systemColorRB.Get() != nullptr;
    return static_cast<const TorvoDisplaySurfaceGLES*>(surface)->systemFB != 0;
}
} // namespace

TorvoDisplaySurfaceGLES::TorvoDisplaySurfaceGLES() = default;
TorvoDisplaySurfaceGLES::~TorvoDisplaySurfaceGLES() = default;

// Prefers the native scale and falls back to the plain scale when the native one is zero or
// negative: nativeScale 0 with scale 2 gives 2. NaN is caught first and gives 1, because it would
// fail the comparison and end in the fallback.
double ScreenScale(const ak::Screen& screen)
{
    if (std::isnan(screen.nativeScale))
        return 1.0;
    return screen.nativeScale > 0 ? screen.nativeScale : screen.scale;
}

// ---- DisplayConnection

DisplayConnection::DisplayConnection(std::shared_ptr<ak::Screen> screen) : m_Screen(std::move(screen))
{
    // The platform's screens have one mode: its size is the bounds times the scale.
    if (m_Screen != nullptr)
        m_ScreenSize = ak::Size{m_Screen->boundsSize.width * m_Screen->scale,
                                m_Screen->boundsSize.height * m_Screen->scale};
}

DisplayConnection::~DisplayConnection()
{
    // The surface goes before the view because its record points at a layer the view owns.
    releaseSurface();
    m_View.reset();
    m_Window.reset();
}

// Releases the GPU objects, then the record itself. A second call finds m_Surface null and does
// nothing.
void DisplayConnection::releaseSurface()
{
    if (m_Surface == nullptr)
        return;
    if (m_Surface->api == apiMetal)
    {
        TorvoDisplaySurfaceMTL* s = surfaceMTL();
        ReleaseSystemSurfaceMTL(s);
        ReleaseTargetSurfaceMTL(s);
        ReleaseDepthSurfaceMTL(s);
        ReleaseEngineBuffersMTL(s);
        s->metalLayer.Reset();
        s->layer = nullptr;
    }
    else
    {
        TorvoDisplaySurfaceGLES* s = surfaceGLES();
        // Without a context there is nothing to release these GL objects in, so the three calls
        // are skipped; the engine buffers and the layer's registration are dropped either way.
        if (s->context != nullptr)
        {
            ReleaseSystemSurfaceGLES(s);
            ReleaseTargetSurfaceGLES(s);
            ReleaseDepthSurfaceGLES(s);
        }
        ReleaseEngineBuffersGLES(s);
        if (s->layer != nullptr)
            gles::ForgetLayer(s->layer);
        s->layer = nullptr;
    }
    // The records have no virtual destructor (their layout is fixed): free each as its own type.
    TorvoDisplaySurfaceBase* raw = m_Surface.release();
    if (raw->api == apiMetal)
        delete static_cast<TorvoDisplaySurfaceMTL*>(raw);
    else
        delete static_cast<TorvoDisplaySurfaceGLES*>(raw);
}

// Takes over a window and view made elsewhere, which is how the main screen gets its pair;
// createView uses it for external screens. A null view leaves the earlier m_ScreenSize in place.
void DisplayConnection::createWithWindowAndView(std::shared_ptr<ak::Window> window,
                                                std::shared_ptr<ak::View> view)
{
    m_Window = std::move(window);
    m_View = std::move(view);
    if (m_View != nullptr)
    {
        const ak::Size bounds = m_View->Bounds().size;
        const double s = m_View->ContentScaleFactor();
        // The bounds are rounded to whole points before scaling: a width of 375.4 at scale 2 gives
        // 750, not 750.8.
        m_ScreenSize = ak::Size{std::round(bounds.width) * s, std::round(bounds.height) * s};
    }
}

// Makes a window and view filling an external screen. Screen index 0 is the main one and is
// refused with a logged error, and a connection that already has a view keeps it.
void DisplayConnection::createView(bool useForRendering, bool showRightAway)
{
    if (m_Screen != nullptr && m_Screen->index == 0)
    {
        TORVO_ERROR("DisplayConnection for mainScreen should be created with createWithWindow:andView:");
        return;
    }
    if (m_View != nullptr || m_Screen == nullptr)
        return;
    const ak::Rect bounds{ak::Point{}, m_Screen->boundsSize};
    auto window = std::make_shared<ak::Window>(bounds);
    std::shared_ptr<ak::View> view = useForRendering ? std::make_shared<ExternalRenderingView>(bounds)
                                                     : std::make_shared<ak::View>(bounds);
    // recreateSurface multiplies the view's bounds by this scale, so it sets the pixel size of the
    // system surface.
    view->SetContentScaleFactor(ScreenScale(*m_Screen));
    createWithWindowAndView(window, view);
    if (showRightAway)
        m_Window->AddSubview(m_View);
    // External windows are never the key window: the key window stays the main screen's.
}

void DisplayConnection::shouldShowWindow(bool show)
{
    if (m_Window != nullptr)
        m_Window->hidden = !show;
}

// Creates the empty record for the selected API with its layer and its device or context; the
// buffers come later from recreateSurface. An existing record is kept, so the API is fixed until
// the surface is released.
void DisplayConnection::initRendering()
{
    if (m_Surface != nullptr)
        return;
    const int32_t api = TorvoSelectedRenderingAPI();
    if (api == apiMetal)
    {
        auto s = std::make_unique<TorvoDisplaySurfaceMTL>();
        s->layer = m_View != nullptr ? &m_View->GetLayer() : nullptr;
        s->device = static_cast<mtl::Device*>(GetMetalDevice());
        // The queue comes back already owned, so Adopt takes that reference over without adding
        // another.
        if (s->device != nullptr)
            s->commandQueue = mtl::Ref<mtl::CommandQueue>::Adopt(s->device->newCommandQueue());
        s->api = api;
        m_Surface = std::move(s);
        return;
    }
    auto s = std::make_unique<TorvoDisplaySurfaceGLES>();
    s->layer = m_View != nullptr ? &m_View->GetLayer() : nullptr;
    // A context of its own in the shared group lets this display use the GL textures and buffers
    // created in the shared context.
    s->context = NewContextInShareGroup(GetSharedGLESContext());
    s->api = api;
    m_Surface = std::move(s);
}

// A null surface passes and gives null, while surfaceMTL stops the process for null as well as for
// the wrong API.
TorvoDisplaySurfaceGLES* DisplayConnection::surfaceGLES() const
{
    if (m_Surface != nullptr && m_Surface->api == apiMetal)
    {
        std::fprintf(stderr, "Assertion failed: _surface->api != apiMetal\n");
        std::abort();
    }
    return static_cast<TorvoDisplaySurfaceGLES*>(m_Surface.get());
}

TorvoDisplaySurfaceMTL* DisplayConnection::surfaceMTL() const
{
    if (m_Surface == nullptr || m_Surface->api != apiMetal)
    {
        std::fprintf(stderr, "Assertion failed: _surface->api == apiMetal\n");
        std::abort();
    }
    return static_cast<TorvoDisplaySurfaceMTL*>(m_Surface.get());
}

// Brings the surface to the given parameters. It compares them with what the record holds, stores
// the new values, works out which steps are due, and runs those in the order system, target,
// depth, engine. m_LastSteps keeps what was run for replaceContextGLES to read.
void DisplayConnection::recreateSurface(RenderingSurfaceParams p)
{
    initRendering();
    m_LastSteps = SurfaceRebuildSteps();
    TorvoDisplaySurfaceBase* s = m_Surface.get();
    const double scale = m_Screen != nullptr ? ScreenScale(*m_Screen) : 1.0;
    const ak::Size bounds = m_View != nullptr ? m_View->Bounds().size : ak::Size{};
    const double viewScale = m_View != nullptr ? m_View->ContentScaleFactor() : scale;
    m_ScreenSize = ak::Size{bounds.width * viewScale, bounds.height * viewScale};
    // The conversion drops fractions: 200.6 pixels become 200.
    const uint32_t newW = (uint32_t)m_ScreenSize.width, newH = (uint32_t)m_ScreenSize.height;
    const bool metal = s->api == apiMetal;
    const bool msaaAvailable = MultisampleAvailable != 0;

    // These comparisons read the record's old values, so they must all come before the assignments
    // below.
    const bool systemSizeChanged = s->systemWidth != newW || s->systemHeight != newH;
    const bool msaaChanged = msaaAvailable && s->msaaSamples != p.msaaSamples;
    // A positive request is compared with the current target; zero or less means the target
    // follows the system size. With a 750-wide system and target, a request for 375 rebuilds the
    // target and depth, and a later request for -1 finds 375 against 750 and rebuilds them again.
    const bool targetSizeChanged = (p.renderWidth >= 1 && s->targetWidth != (uint32_t)p.renderWidth) ||
                                   (p.renderHeight >= 1 && s->targetHeight != (uint32_t)p.renderHeight) ||
                                   (p.renderWidth <= 0 && s->targetWidth != s->systemWidth) ||
                                   (p.renderHeight <= 0 && s->targetHeight != s->systemHeight);
    const bool cvChanged = s->useCVTextureCache != p.useCVTextureCache;
    const bool depthChanged = s->disableDepthAndStencil != p.disableDepthAndStencil;

    s->disableDepthAndStencil = p.disableDepthAndStencil;
    s->systemWidth = newW;
    s->systemHeight = newH;
    s->targetWidth = p.renderWidth > 0 ? (uint32_t)p.renderWidth : s->systemWidth;
    s->targetHeight = p.renderHeight > 0 ? (uint32_t)p.renderHeight : s->systemHeight;
    // Without multisampling support the stored count is 0 and msaaChanged stays false, so asking
    // for samples does not cause a rebuild.
    s->msaaSamples = msaaAvailable ? p.msaaSamples : 0;
    s->useCVTextureCache = p.useCVTextureCache;
    s->srgb = p.srgb;

    SurfaceRebuildSteps& steps = m_LastSteps;
    // A missing buffer forces the step even at an unchanged size, which covers the first build and
    // a surface whose system buffers were released.
    steps.system = systemSizeChanged || !HasDisplayableBuffer(s);
    steps.target = systemSizeChanged || targetSizeChanged || msaaChanged || cvChanged;
    steps.depth = systemSizeChanged || targetSizeChanged || msaaChanged || depthChanged;
    // The engine's buffers are bound to the system and target surfaces, so rebuilding either one
    // means binding them again.
    steps.engine = steps.system || steps.target;
    if (metal)
    {
        TorvoDisplaySurfaceMTL* m = surfaceMTL();
        if (m->device == nullptr || newW == 0 || newH == 0)
        {
            // Nothing can be built without a device or with an empty area, so the steps are
            // cleared to report that none ran. The new sizes are already stored by now.
            m_LastSteps = SurfaceRebuildSteps();
            return;
        }
        if (steps.system)
            BuildSystemSurfaceMTL(m);
        if (steps.target)
            BuildTargetSurfaceMTL(m);
        if (steps.depth)
            BuildDepthSurfaceMTL(m);
        if (steps.engine)
            BindEngineBuffersMTL(m);
        return;
    }
    TorvoDisplaySurfaceGLES* g = surfaceGLES();
    if (g->context == nullptr || g->layer == nullptr || newW == 0 || newH == 0)
    {
        m_LastSteps = SurfaceRebuildSteps();
        return;
    }
    // The order matters: the engine buffers are bound last, once the surfaces they refer to have
    // been rebuilt.
    if (steps.system)
        BuildSystemSurfaceGLES(g);
    if (steps.target)
        BuildTargetSurfaceGLES(g);
    if (steps.depth)
        BuildDepthSurfaceGLES(g);
    if (steps.engine)
        BindEngineBuffersGLES(g);
}

// Shows the finished OpenGL ES frame and then applies a pending resolution request. Metal displays
// are left out; their frames go through BeginFrameMTL and EndFrameMTL.
void DisplayConnection::present()
{
    if (m_Surface == nullptr || m_Surface->api == apiMetal)
        return;
    TorvoDisplaySurfaceGLES* g = surfaceGLES();
    PreparePresentGLES(g);
    PresentSurfaceGLES(g);
    // Done after presenting, so the frame just drawn is shown before its buffers are replaced.
    if (m_NeedRecreateSurface)
    {
        RenderingSurfaceParams p;
        p.msaaSamples = g->msaaSamples;
        p.renderWidth = (int32_t)m_RequestedRenderingSize.width;
        p.renderHeight = (int32_t)m_RequestedRenderingSize.height;
        p.srgb = g->srgb;
        p.disableDepthAndStencil = g->disableDepthAndStencil;
        // Taken from whether a texture cache really exists, not from the stored flag.
        p.useCVTextureCache = g->cvTextureCache != nullptr ? 1 : 0;
        recreateSurface(p);
        m_NeedRecreateSurface = false;
        // Records the size actually built: a request of 0x0 on a 750x1334 display becomes
        // 750x1334.
        m_RequestedRenderingSize = ak::Size{(double)g->targetWidth, (double)g->targetHeight};
    }
}

// Swaps in a new context and rebuilds the whole surface in it. Returns true when the system
// surface was rebuilt, and false on Metal, without a context, or when the rebuild could not run.
bool DisplayConnection::replaceContextGLES(void (*whenNew)())
{
    if (m_Surface == nullptr || m_Surface->api == apiMetal)
        return false;
    TorvoDisplaySurfaceGLES* g = surfaceGLES();
    if (g->context == nullptr)
        return false;
    RenderingSurfaceParams p;
    p.msaaSamples = g->msaaSamples;
    // A target that matched the system size is passed as -1 so that it goes on following it; one
    // that differed keeps its explicit size.
    p.renderWidth = g->targetWidth != g->systemWidth ? (int32_t)g->targetWidth : -1;
    p.renderHeight = g->targetHeight != g->systemHeight ? (int32_t)g->targetHeight : -1;
    p.srgb = g->srgb;
    p.disableDepthAndStencil = g->disableDepthAndStencil;
    p.useCVTextureCache = g->useCVTextureCache;
    // The old GL objects have to be released while their context still exists, before g->context
    // is replaced.
    ReleaseSystemSurfaceGLES(g);
    ReleaseTargetSurfaceGLES(g);
    ReleaseDepthSurfaceGLES(g);
    ReleaseEngineBuffersGLES(g);
    // The current context is cleared first so that the one about to be dropped is not left
    // current.
    if (gles::EAGLContext::CurrentContext() == g->context.get())
        gles::EAGLContext::SetCurrentContext(nullptr);
    g->context = NewContextInShareGroup(GetSharedGLESContext());
    if (g->context == nullptr)
        return false;
    // Both the callback and the rebuild need the new context to be current; the callback runs
    // before any surface exists in it.
    gles::EAGLContext::SetCurrentContext(g->context.get());
    if (whenNew != nullptr)
        whenNew();
    // Every step runs again: the sizes the surface had are those it is built in.
    g->systemWidth = g->systemHeight = g->targetWidth = g->targetHeight = 0;
    recreateSurface(p);
    // Makes this context current again, whatever the rebuild left current.
    gles::EAGLContext::SetCurrentContext(g->context.get());
    return m_LastSteps.system;
}

// Just records the request; present applies it after the next OpenGL ES frame. Of several requests
// before that, the last one wins.
void DisplayConnection::requestRenderingResolution(ak::Size size)
{
    m_RequestedRenderingSize = size;
    m_NeedRecreateSurface = true;
}

// ---- DisplayManager

DisplayManager::DisplayManager()
{
    ak::NotificationCenter& center = ak::NotificationCenter::Default();
    m_ConnectToken =
        center.AddObserver(ak::kScreenDidConnectNotification, nullptr,
                           [this](const ak::Notification& n)
                           { screenDidConnect(static_cast<ak::Screen*>(const_cast<void*>(n.object))); });
    m_DisconnectToken =
        center.AddObserver(ak::kScreenDidDisconnectNotification, nullptr,
                           [this](const ak::Notification& n)
                           { screenDidDisconnect(static_cast<ak::Screen*>(const_cast<void*>(n.object))); });
    // Screens connected before the observers existed send no notification to this object, so they
    // are registered here.
    for (const std::shared_ptr<ak::Screen>& screen : ak::Screen::Screens())
        registerScreen(screen);
    if (std::shared_ptr<ak::Screen> main = ak::Screen::Main())
        m_MainDisplay = display(main.get());
}

DisplayManager::~DisplayManager()
{
    // Both handlers capture this, so they must be gone before the object is.
    ak::NotificationCenter::Default().RemoveObserver(m_ConnectToken);
    ak::NotificationCenter::Default().RemoveObserver(m_DisconnectToken);
}

void DisplayManager::Initialize()
{
    if (g_DisplayManager != nullptr)
    {
        // Logged rather than thrown: nothing may unwind through the run loop.
        TORVO_ERROR("[DisplayManager Initialize] called after creating handler");
        return;
    }
    g_DisplayManager = new DisplayManager();
}

// Creates the manager on first use, and again if it is used after Destroy. Functions that should
// not create one test g_DisplayManager themselves.
DisplayManager& DisplayManager::Instance()
{
    if (g_DisplayManager == nullptr)
        g_DisplayManager = new DisplayManager();
    return *g_DisplayManager;
}

void DisplayManager::Destroy()
{
    delete g_DisplayManager;
    g_DisplayManager = nullptr;
}

void DisplayManager::registerScreen(const std::shared_ptr<ak::Screen>& screen)
{
    if (screen == nullptr)
        return;
    // Registering the same screen again replaces its connection and destroys the old one, so
    // pointers obtained from display must not be kept across that.
    m_Connections[screen.get()] = std::make_unique<DisplayConnection>(screen);
}

DisplayConnection* DisplayManager::display(const ak::Screen* screen) const
{
    auto it = m_Connections.find(screen);
    return it != m_Connections.end() ? it->second.get() : nullptr;
}

bool DisplayManager::displayAvailable(const ak::Screen* screen) const
{
    return display(screen) != nullptr;
}

void DisplayManager::startFrameRendering()
{
    // OpenGL ES has no frame-start step; Metal takes each display's drawable.
    enumerateDisplays(
        [](DisplayConnection& c)
        {
            if (c.surface()->api == apiMetal)
                BeginFrameMTL(c.surfaceMTL());
        });
}

void DisplayManager::endFrameRendering()
{
    enumerateDisplays(
        [](DisplayConnection& c)
        {
            if (c.surface()->api == apiMetal)
                EndFrameMTL(c.surfaceMTL());
        });
}

void DisplayManager::present()
{
    enumerateDisplays([](DisplayConnection& c) { c.present(); });
}

// The notification carries a plain pointer, so the owning shared_ptr is looked up in the
// platform's screen list; a screen no longer listed there is not registered.
void DisplayManager::screenDidConnect(ak::Screen* screen)
{
    for (const std::shared_ptr<ak::Screen>& s : ak::Screen::Screens())
        if (s.get() == screen)
            registerScreen(s);
    updateDisplayListInTorvo();
}

void DisplayManager::screenDidDisconnect(ak::Screen* screen)
{
    auto it = m_Connections.find(screen);
    if (it != m_Connections.end())
    {
        // Cameras rendering into this display's buffers return to the default target before they go;
        // the engine renders only the main display, so no camera holds them here.
        if (it->second.get() == m_MainDisplay)
            m_MainDisplay = nullptr;
        // Erasing destroys the connection and with it the surface, view and window. The script
        // list is updated afterwards, so it no longer includes this screen.
        m_Connections.erase(it);
    }
    updateDisplayListInTorvo();
}

void DisplayManager::updateDisplayListInTorvo()
{
    UpdateDisplayListForScripts();
}

// ---- C entry points

size_t QueryDisplayCount()
{
    // Answers 0 before the manager exists, without creating it.
    return g_DisplayManager != nullptr ? g_DisplayManager->displayCount() : 0;
}

bool QueryDisplayConnected(const ak::Screen* screen)
{
    return g_DisplayManager != nullptr && g_DisplayManager->displayAvailable(screen);
}

// Makes sure the connection has a view and a displayable surface, building whichever is missing; a
// ready surface is left untouched. The main screen's view has to be supplied beforehand, because
// createView refuses that screen.
void EnsureDisplaySurface(DisplayConnection* connection)
{
    if (connection == nullptr)
        return;
    if (connection->view() == nullptr)
        connection->createView(true);
    TorvoDisplaySurfaceBase* s = connection->surface();
    // A Metal record holds a drawable only during a frame: its displayable buffer is its layer.
    const bool displayable =
        s != nullptr &&
        (s->api == apiMetal ? static_cast<TorvoDisplaySurfaceMTL*>(s)->metalLayer.Get() != nullptr
                            : HasDisplayableBuffer(s));
    if (!displayable)
    {
        RenderingSurfaceParams p;
        p.disableDepthAndStencil = QueryDisableDepthAndStencilBuffers() ? 1 : 0;
        connection->recreateSurface(p);
        // Building another display's surface can leave that display's context current, so the main
        // display's is put back for the rendering that follows.
        if (TorvoSelectedRenderingAPI() != apiMetal)
            gles::EAGLContext::SetCurrentContext(MainDisplayContextGLES());
    }
}

// The size in pixels of the display itself. Asking is not free of effects: it can create the
// manager and the screen's view and surface. An unknown screen gives 0 by 0.
void QueryDisplaySystemSize(const ak::Screen* screen, int32_t* width, int32_t* height)
{
    DisplayConnection* c = DisplayManager::Instance().display(screen);
    EnsureDisplaySurface(c);
    // Read after EnsureDisplaySurface, which may just have created the record.
    TorvoDisplaySurfaceBase* s = c != nullptr ? c->surface() : nullptr;
    *width = s != nullptr ? (int32_t)s->systemWidth : 0;
    *height = s != nullptr ? (int32_t)s->systemHeight : 0;
}

// The size the engine renders at, which differs from the system size after a resolution request: a
// 750x1334 display can report 375x667 here.
void QueryDisplayRenderingSize(const ak::Screen* screen, int32_t* width, int32_t* height)
{
    DisplayConnection* c = DisplayManager::Instance().display(screen);
    EnsureDisplaySurface(c);
    TorvoDisplaySurfaceBase* s = c != nullptr ? c->surface() : nullptr;
    *width = s != nullptr ? (int32_t)s->targetWidth : 0;
    *height = s != nullptr ? (int32_t)s->targetHeight : 0;
}

namespace
{
// A script's display handle is the screen pointer itself, and null stands for the main display.
// With no main display the result is null, which matches no connection, so the queries report 0 by
// 0.
const ak::Screen* ScriptDisplayScreen(void* display)
{
    if (display != nullptr)
        return static_cast<const ak::Screen*>(display);
    DisplayConnection* main = g_DisplayManager != nullptr ? g_DisplayManager->mainDisplay() : nullptr;
    return main != nullptr ? main->screen() : nullptr;
}
} // namespace

void QueryScriptDisplaySystemSize(void* display, int32_t* width, int32_t* height)
{
    QueryDisplaySystemSize(ScriptDisplayScreen(display), width, height);
}

void QueryScriptDisplayRenderingSize(void* display, int32_t* width, int32_t* height)
{
    QueryDisplayRenderingSize(ScriptDisplayScreen(display), width, height);
}

// Null until the main display has an OpenGL ES surface, and under Metal. The connection keeps
// ownership, and replaceContextGLES replaces the context, so the pointer should be fetched anew
// for each use.
gles::EAGLContext* MainDisplayContextGLES()
{
    if (g_DisplayManager == nullptr || g_DisplayManager->mainDisplay() == nullptr)
        return nullptr;
    TorvoDisplaySurfaceBase* s = g_DisplayManager->mainDisplay()->surface();
    if (s == nullptr || s->api == apiMetal)
        return nullptr;
    return static_cast<TorvoDisplaySurfaceGLES*>(s)->context.get();
}

void StartDisplaysFrame()
{
    DisplayManager::Instance().startFrameRendering();
}

// Releases just the engine's buffers of each display; the system, target and depth surfaces stay.
// Does nothing before the manager exists.
void ReleaseDisplaysEngineBuffers()
{
    if (g_DisplayManager == nullptr)
        return;
    g_DisplayManager->enumerateDisplays(
        [](DisplayConnection& c)
        {
            if (c.surface()->api != apiMetal)
                ReleaseEngineBuffersGLES(c.surfaceGLES());
            else
                ReleaseEngineBuffersMTL(c.surfaceMTL());
        });
}

void TargetMainDisplayBuffers()
{
    // The OpenGL ES device's back buffer is the main display's engine buffers already.
}
