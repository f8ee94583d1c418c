/*
 * Drives the application's life from launch to quit. Launch prepares the engine without graphics,
 * chooses a rendering API and builds the window under a splash screen; the first activation
 * schedules startTorvo, which brings up graphics, loads the first scene and starts the display
 * link. From then on each tick runs repaint and, unless the player is paused, frameBody. The flags
 * in g_Flags tie these paths together: engineStarted separates start-up from resuming, and
 * appInactive stops ticks and presents. Optional services are reached through g_ShellHooks, whose
 * entries are tested for null before use.
 */
#include "Classes/TorvoAppController.h"

#include "Classes/ContextGLES.h"
#include "Classes/DeferredEvents.h"
#include "Classes/Keyboard.h"
#include "Classes/LifeCycleListener.h"
#include "Classes/OSVersion.h"
#include "Classes/PlayerEntryPoints.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/ScreenOrientation.h"
#include "Classes/ShellSystemBindings.h"
#include "Classes/SplashScreen.h"
#include "Classes/Torvo/DisplayManager.h"
#include "Classes/Torvo/DisplaySurfaceGLES.h"
#include "Classes/TorvoView.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RunFailure.h"
#include "engine/player/startup/PlayerStartup.h"
#include "platform/appkit/Foundation.h"
#include "platform/gles/EAGL.h"
#include "platform/metal/Metal.h"

// Waits for the game's native plug-ins: its remote-notification plug-in replaces this name
// with its subclass "TazelNotifications" before main runs.
const char* g_TorvoAppControllerClassName = "TorvoAppController";

namespace
{
// File-level state, not part of the controller, so it outlasts a controller object until
// ResetTorvoAppControllerForTests clears it.
ShellStateFlags g_Flags;
ShellServiceHooks g_ShellHooks;
RenderingAPIProbes g_Probes;
// apiNone means not chosen yet; selectRenderingAPI refuses to run again once this holds something
// else.
int32_t g_SelectedAPI = apiNone;
std::unique_ptr<gles::EAGLContext> g_SharedContext;
std::shared_ptr<ak::Framework> g_MetalBundle;
void* g_MetalDevice = nullptr;

// The created context is kept as the shared one, so testing an API and creating its context are
// one step. A failed attempt leaves g_SharedContext null.
bool PlatformCreateGLESContext(int32_t api)
{
    g_SharedContext = gles::EAGLContext::Create(api);
    return g_SharedContext != nullptr;
}

// Metal is loaded at run time and its entry looked up by name, so a system without the framework
// simply yields no device. The framework is released again when no device came out of it.
bool PlatformCreateMetalDevice()
{
    g_MetalBundle = ak::LoadFramework(ak::kMetalFrameworkPath);
    if (g_MetalBundle != nullptr)
    {
        typedef void* (*CreateDevice)();
        if (void* symbol = ak::LookupProgramSymbol("MTLCreateSystemDefaultDevice"))
            g_MetalDevice = reinterpret_cast<CreateDevice>(symbol)();
    }
    if (g_MetalDevice == nullptr)
        g_MetalBundle.reset();
    return g_MetalDevice != nullptr;
}

// An API counts as available when its context or device can really be created. The OS version is
// checked first: OpenGL ES 3 needs 7.0 and Metal 8.0. An installed probe replaces the platform's
// creation, and then nothing is stored in g_SharedContext or g_MetalDevice here.
bool TryAPI(int32_t api)
{
    const OSVersionFlags& os = GetOSVersionFlags();
    switch (api)
    {
    case apiOpenGLES2:
        return g_Probes.createGLESContext != nullptr ? g_Probes.createGLESContext(2)
                                                     : PlatformCreateGLESContext(2);
    case apiOpenGLES3:
        if (!os.atLeast7_0)
            return false;
        return g_Probes.createGLESContext != nullptr ? g_Probes.createGLESContext(3)
                                                     : PlatformCreateGLESContext(3);
    case apiMetal:
        if (!os.atLeast8_0)
            return false;
        return g_Probes.createMetalDevice != nullptr ? g_Probes.createMetalDevice()
                                                     : PlatformCreateMetalDevice();
    default:
        return false;
    }
}

} // namespace

void SetRenderingAPIProbes(const RenderingAPIProbes& probes)
{
    g_Probes = probes;
}

void SetShellServiceHooks(const ShellServiceHooks& hooks)
{
    g_ShellHooks = hooks;
}

ShellStateFlags& GetShellStateFlags()
{
    return g_Flags;
}

// The list is in order of preference and the search stops at the first success. With Metal, ES 3,
// ES 2 on OS 7, Metal is refused by version and ES 3 is tried next. An empty list gives apiNone.
int32_t ChooseRenderingAPI(const int32_t* apis, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (TryAPI(apis[i]))
            return apis[i];
    return apiNone;
}

// Converts a frame rate into a number of 60 Hz refreshes per frame, rounded down: 30 gives 2, 25
// gives 2.4 and so 2, 45 gives 1. A rate of 120 gives 0.5, which truncates to 0 and is raised to
// 1; zero and negative rates give 1 as well.
int32_t FrameIntervalForFrameRate(int32_t rate)
{
    if (rate <= 0)
        return 1;
    const int32_t interval = static_cast<int32_t>(60.0f / static_cast<float>(rate));
    return interval < 1 ? 1 : interval;
}

TorvoAppController::TorvoAppController() = default;
TorvoAppController::~TorvoAppController()
{
    stopDisplayLink();
}

bool TorvoAppController::WillFinishLaunching(ak::Application&, const ak::Value&)
{
    return true;
}

// The steps depend on each other: the view is set up for the API chosen before it and takes its
// size from the window, and createUI needs both window and view. Graphics and the first scene are
// left to startTorvo after activation.
bool TorvoAppController::DidFinishLaunching(ak::Application&, const ak::Value& options)
{
    const ak::Value* local = options.Find(ak::kLaunchOptionsLocalNotificationKey);
    const ak::Value* remote = options.Find(ak::kLaunchOptionsRemoteNotificationKey);
    // The plug-in gets only the userInfo part of a local notification, or an empty value without
    // one, but the whole payload of a remote notification. The service hooks below get both in
    // full.
    if (g_ShellHooks.pluginReceivedNotification != nullptr)
    {
        if (local != nullptr)
        {
            const ak::Value* userInfo = local->Find("userInfo");
            g_ShellHooks.pluginReceivedNotification(userInfo != nullptr ? *userInfo : ak::Value());
        }
        if (remote != nullptr)
            g_ShellHooks.pluginReceivedNotification(*remote);
    }
    LogConsolePrintf("-> applicationDidFinishLaunching()\n");
    if (local != nullptr && g_ShellHooks.serviceReceivedLocalNotification != nullptr)
        g_ShellHooks.serviceReceivedLocalNotification(*local);
    if (remote != nullptr && g_ShellHooks.serviceReceivedRemoteNotification != nullptr)
        g_ShellHooks.serviceReceivedRemoteNotification(*remote);

    ak::Device& device = ak::Device::Current();
    if (!device.IsGeneratingOrientationNotifications())
        device.BeginGeneratingOrientationNotifications();

    PlayerInitEngineNoGraphicsIOS(ak::Bundle::Main().BundlePath().c_str());

    selectRenderingAPI();
    std::shared_ptr<ak::Screen> screen = ak::Screen::Main();
    const ak::Size bounds = screen != nullptr ? screen->boundsSize : ak::Size{};
    m_Window = std::make_shared<ak::Window>(ak::Rect{ak::Point{}, bounds});
    m_TorvoView = createTorvoView();
    if (g_ShellHooks.createMainDisplay != nullptr)
        g_ShellHooks.createMainDisplay(m_Window.get(), m_TorvoView.get());
    createUI();
    preStartTorvo();
    if (g_ShellHooks.initKeyboard != nullptr)
        g_ShellHooks.initKeyboard();
    return true;
}

// Handles both the first activation, which schedules the start, and later ones, which resume the
// player. Focus returns on each later activation, even when the player stays paused.
void TorvoAppController::DidBecomeActive(ak::Application&)
{
    LogConsolePrintf("-> applicationDidBecomeActive()\n");
    removeSnapshotView();
    if (g_Flags.engineStarted)
    {
        // Ends only a pause made by resigning; a player that was already paused before it stays
        // paused.
        if (PlayerIsPausedIOS() && !g_Flags.pausedBeforeResign)
        {
            PlayerMarkResumeFromResign();
            PlayerSetPausedIOS(false);
        }
        PlayerSetFocusIOS(true);
    }
    else if (!g_Flags.startScheduled)
    {
        // Set before queuing, so a second activation that comes before the run loop gets there
        // does not queue a second start. The weak reference lets the queued start lapse if the
        // controller is gone.
        g_Flags.startScheduled = true;
        std::weak_ptr<TorvoAppController> self = weak_from_this();
        ak::RunLoop::Main().PerformAfter(0.0,
                                         [self]
                                         {
                                             if (std::shared_ptr<TorvoAppController> controller = self.lock())
                                                 controller->startTorvo();
                                         });
    }
    g_Flags.appInactive = false;
}

// Graphics come first, then the display list, then the first scene, and only then the game's
// interface with its first frames. engineStarted is set within showGameUI, so a call after that is
// refused with an error.
void TorvoAppController::startTorvo()
{
    if (g_Flags.engineStarted)
    {
        TORVO_ERROR("[TorvoAppController startTorvo:] called after Torvo has been initialized");
        return;
    }
    PlayerInitEngineGraphicsIOS();
    if (g_ShellHooks.updateDisplayListInTorvo != nullptr)
        g_ShellHooks.updateDisplayListInTorvo();
    else
        UpdateDisplayListForScripts();
    const bool firstSceneLoaded = PlayerLoadFirstSceneIOS();
    showGameUI();
    createDisplayLink();
    PlayerSetFocusIOS(true);
    if (!firstSceneLoaded)
    {
        // The reason is already on the console; the run ends through the usual stop, with a failure.
        LogConsolePrintf("   first scene loading failed\n");
        ak::Application& app = ak::Application::Shared();
        app.RequestStop(1);
        app.Terminate();
    }
}

// Pauses the player unless it was already paused or the background behaviour says to keep running.
// Behaviours 0 and 1 pause; other values leave the player running without focus.
void TorvoAppController::WillResignActive(ak::Application&)
{
    LogConsolePrintf("-> applicationWillResignActive()\n");
    if (g_Flags.engineStarted)
    {
        PlayerSetFocusIOS(false);
        // Read before the pause below, so that DidBecomeActive can tell the game's own pause from
        // this one.
        g_Flags.pausedBeforeResign = PlayerIsPausedIOS();
        const int32_t behaviour = QueryAppInBackgroundBehavior();
        if (!g_Flags.pausedBeforeResign && (behaviour == 0 || behaviour == 1))
        {
            PlayerMarkResignPause();
            // Must come before the pause, since repaint draws nothing for a paused player, and
            // before appInactive is set, since callbackPresent would then drop the frame.
            repaint();
            PlayerSetPausedIOS(true);
            std::weak_ptr<TorvoAppController> self = weak_from_this();
            // The snapshot is taken in a later turn of the main queue. By then the application may
            // be active again or a snapshot may already exist, so both are checked first.
            ak::DispatchMainAsync(
                [self]
                {
                    std::shared_ptr<TorvoAppController> controller = self.lock();
                    if (controller == nullptr || !g_Flags.appInactive ||
                        controller->m_SnapshotView != nullptr)
                        return;
                    controller->m_SnapshotView = controller->createSnapshotView();
                    if (controller->m_SnapshotView != nullptr && controller->m_RootView != nullptr)
                        controller->m_RootView->AddSubview(controller->m_SnapshotView);
                });
        }
    }
    g_Flags.appInactive = true;
}

void TorvoAppController::DidEnterBackground(ak::Application&)
{
    LogConsolePrintf("-> applicationDidEnterBackground()\n");
}

// A lost OpenGL ES context is replaced before the surface check, so the surface is not remade on
// the lost context. Other APIs skip the first step.
void TorvoAppController::WillEnterForeground(ak::Application&)
{
    LogConsolePrintf("-> applicationWillEnterForeground()\n");
    if (g_Flags.engineStarted && ContextGLES::LosesContextInBackground() &&
        (g_SelectedAPI == apiOpenGLES2 || g_SelectedAPI == apiOpenGLES3))
    {
        const bool replaced = ContextGLES::ReplaceLostContext();
        LogConsolePrintf(replaced ? "   the OpenGL ES context was lost: made again, resources reloaded\n"
                                  : "   the OpenGL ES context was lost and could not be made again\n");
    }
    if (g_Flags.engineStarted && g_ShellHooks.recreateSurfaceIfNeeded != nullptr)
        g_ShellHooks.recreateSurfaceIfNeeded();
}

void TorvoAppController::DidReceiveMemoryWarning(ak::Application&)
{
    LogConsolePrintf("WARNING -> applicationDidReceiveMemoryWarning()\n");
}

void TorvoAppController::WillTerminate(ak::Application&)
{
    LogConsolePrintf("-> applicationWillTerminate()\n");
    // Stopped before the player is cleaned up, so that no tick runs a frame on it afterwards.
    stopDisplayLink();
    PlayerCleanupIOS();
    if (g_ShellHooks.stopMotionSensors != nullptr)
        g_ShellHooks.stopMotionSensors();
}

// The crash reporter is asked first, and a URL it takes is not posted. Otherwise observers get a
// dictionary with the URL; source and annotation are left out when they are none.
bool TorvoAppController::OpenURL(ak::Application&, const std::string& url, const ak::Value& sourceApplication,
                                 const ak::Value& annotation)
{
    if (g_ShellHooks.crashReporterHandlesURL != nullptr && g_ShellHooks.crashReporterHandlesURL(url))
        return true;
    ak::Value info = ak::Value::Dictionary();
    info.Set("url", ak::Value(url));
    if (!sourceApplication.IsNone())
        info.Set("sourceApplication", sourceApplication);
    if (!annotation.IsNone())
        info.Set("annotation", annotation);
    ak::NotificationCenter::Default().Post(kTorvoOnOpenURL, this, info);
    return true;
}

uint32_t TorvoAppController::SupportedInterfaceOrientationsForWindow(ak::Application&, ak::Window*)
{
    return ak::kOrientationMaskAll;
}

// The plug-in hears of the notification only while the application is not active; observers and
// the service hear of it in every state.
void TorvoAppController::DidReceiveLocalNotification(ak::Application& app, const ak::Value& notification)
{
    if (app.State() != ak::ApplicationState::Active && g_ShellHooks.pluginReceivedNotification != nullptr)
    {
        const ak::Value* userInfo = notification.Find("userInfo");
        g_ShellHooks.pluginReceivedNotification(userInfo != nullptr ? *userInfo : ak::Value());
    }
    ak::NotificationCenter::Default().Post(kTorvoDidReceiveLocalNotification, this, notification);
    if (g_ShellHooks.serviceReceivedLocalNotification != nullptr)
        g_ShellHooks.serviceReceivedLocalNotification(notification);
}

void TorvoAppController::DidReceiveRemoteNotification(ak::Application& app, const ak::Value& payload)
{
    if (app.State() != ak::ApplicationState::Active && g_ShellHooks.pluginReceivedNotification != nullptr)
        g_ShellHooks.pluginReceivedNotification(payload);
    ak::NotificationCenter::Default().Post(kTorvoDidReceiveRemoteNotification, this, payload);
    if (g_ShellHooks.serviceReceivedRemoteNotification != nullptr)
        g_ShellHooks.serviceReceivedRemoteNotification(payload);
}

// Handled as a plain payload; the fetch finds no data.
void TorvoAppController::DidReceiveRemoteNotificationForFetch(ak::Application& app, const ak::Value& payload,
                                                              const std::function<void(int32_t)>& completion)
{
    DidReceiveRemoteNotification(app, payload);
    if (completion)
        completion(1);
}

void TorvoAppController::DidRegisterForRemoteNotifications(ak::Application&, const std::string& token)
{
    ak::NotificationCenter::Default().Post(kTorvoDidRegisterForRemoteNotificationsWithDeviceToken, this,
                                           ak::Value(token));
    if (g_ShellHooks.serviceRegisteredDeviceToken != nullptr)
        g_ShellHooks.serviceRegisteredDeviceToken(token);
}

void TorvoAppController::DidFailToRegisterForRemoteNotifications(ak::Application&, const std::string& error)
{
    ak::NotificationCenter::Default().Post(kTorvoDidFailToRegisterForRemoteNotificationsWithError, this,
                                           ak::Value(error));
    if (g_ShellHooks.serviceFailedToRegister != nullptr)
        g_ShellHooks.serviceFailedToRegister(error);
}

// The view class must be set up for the API before the first instance is made. m_Window must exist
// already; a missing screen gives scale 1.
std::shared_ptr<ak::View> TorvoAppController::createTorvoView()
{
    TorvoRenderingView::InitializeForAPI(g_SelectedAPI);
    std::shared_ptr<ak::Screen> screen = ak::Screen::Main();
    const double scale = screen != nullptr ? ScreenScale(*screen) : 1.0;
    return std::make_shared<TorvoView>(m_Window->Bounds(), scale);
}

std::shared_ptr<ak::ViewController> TorvoAppController::createAutorotatingTorvoViewController()
{
    return std::make_shared<TorvoDefaultViewController>();
}

std::shared_ptr<ak::ViewController> TorvoAppController::createTorvoViewControllerForOrientation(int32_t orientation)
{
    switch (orientation)
    {
    case 1:
        return std::make_shared<TorvoPortraitOnlyViewController>();
    case 2:
        return std::make_shared<TorvoPortraitUpsideDownOnlyViewController>();
    case 3:
        return std::make_shared<TorvoLandscapeRightOnlyViewController>();
    case 4:
        return std::make_shared<TorvoLandscapeLeftOnlyViewController>();
    default:
        TORVO_ERROR("bad UIInterfaceOrientation provided");
        return nullptr;
    }
}

// Keeps one controller per orientation in slots 1 to 4 and makes it on first use, so turning back
// reuses it. A value above 4 falls back to 1; zero or less is an error and gives null, which keeps
// slot 0 free for the autorotating controller.
std::shared_ptr<ak::ViewController> TorvoAppController::createRootViewControllerForOrientation(int32_t orientation)
{
    orientation = orientation > 4 ? 1 : orientation;
    if (orientation <= 0)
    {
        TORVO_ERROR("Bad UIInterfaceOrientation provided");
        return nullptr;
    }
    std::shared_ptr<ak::ViewController>& slot = m_ViewControllerForOrientation[orientation];
    if (slot == nullptr)
        slot = createTorvoViewControllerForOrientation(orientation);
    return slot;
}

std::shared_ptr<ak::ViewController> TorvoAppController::createRootViewController()
{
    std::shared_ptr<ak::ViewController> controller;
    if (IsAutoRotationRequestedIOS())
    {
        if (m_ViewControllerForOrientation[0] == nullptr)
            m_ViewControllerForOrientation[0] = createAutorotatingTorvoViewController();
        controller = m_ViewControllerForOrientation[0];
    }
    else
        controller = createRootViewControllerForOrientation(InterfaceOrientationFromEngine(GetOrientationToApplyIOS()));
    // Zero means no orientation has been set yet, so the first controller made here supplies the
    // starting one.
    if (m_CurOrientation == 0 && controller != nullptr)
        updateAppOrientation(controller->InterfaceOrientation());
    return controller;
}

void TorvoAppController::willStartWithViewController(const std::shared_ptr<ak::ViewController>& controller)
{
    m_RootView = m_TorvoView;
    controller->SetView(m_RootView);
    controller->wantsFullScreenLayout = true;
}

// Moves the one root view from the old controller to the new one. It is detached from the old
// controller first, so that the two do not hold it at the same time. A null or unchanged
// controller does nothing.
void TorvoAppController::transitionToViewController(const std::shared_ptr<ak::ViewController>& controller)
{
    if (controller == nullptr || controller == m_RootController)
        return;
    if (m_RootController != nullptr)
        m_RootController->SetView(nullptr);
    controller->SetView(m_RootView);
    m_RootController = controller;
    // The window shows the new controller's view; one that does not allow the current orientation turns
    // the interface to the one it allows.
    m_Window->SetRootViewController(controller);
    if (m_RootView != nullptr)
        m_RootView->LayoutSubviews();
}

// The previous orientation is read before it is overwritten, because the view is told both. The
// dynamic cast skips a view that is missing or not a TorvoView.
void TorvoAppController::interfaceWillChangeOrientationTo(int32_t orientation)
{
    const int32_t old = static_cast<int32_t>(m_CurOrientation);
    m_CurOrientation = orientation;
    if (TorvoView* view = dynamic_cast<TorvoView*>(m_TorvoView.get()))
        view->willRotateToOrientation(orientation, old);
}

void TorvoAppController::interfaceDidChangeOrientationFrom(int32_t)
{
    if (TorvoView* view = dynamic_cast<TorvoView*>(m_TorvoView.get()))
        view->didRotate();
}

// Applies an orientation in one go, with both rotation steps back to back and 0 as the previous
// orientation, where a real turn has the controller change between them.
void TorvoAppController::updateAppOrientation(int32_t orientation)
{
    m_CurOrientation = orientation;
    if (TorvoView* view = dynamic_cast<TorvoView*>(m_TorvoView.get()))
    {
        view->willRotateToOrientation(orientation, 0);
        view->didRotate();
    }
}

// Turns the interface to one fixed orientation. The keyboard calls bracket the whole change, and
// the status bar follows once the new controller is in place.
void TorvoAppController::orientInterface(int32_t orientation)
{
    // With the autorotating controller in place an equal orientation is not enough to stop here:
    // it must still give way to the fixed controller, or the interface would go on turning.
    const bool autorotating =
        m_RootController != nullptr && m_RootController == m_ViewControllerForOrientation[0];
    if (orientation == m_CurOrientation && !autorotating)
        return;
    std::shared_ptr<ak::ViewController> controller = createRootViewControllerForOrientation(orientation);
    if (controller == nullptr)
        return;
    // Saved now because interfaceWillChangeOrientationTo overwrites m_CurOrientation.
    const int32_t old = static_cast<int32_t>(m_CurOrientation);
    KeyboardDelegate::StartReorientation();
    interfaceWillChangeOrientationTo(orientation);
    transitionToViewController(controller);
    interfaceDidChangeOrientationFrom(old);
    ak::Application::Shared().SetStatusBarOrientation(orientation);
    KeyboardDelegate::FinishReorientation();
}

// Brings the root controller in line with what the scripts currently ask for. It does nothing
// before the interface exists or when autorotation is already in effect.
void TorvoAppController::checkOrientationRequest()
{
    if (m_Window == nullptr || m_RootController == nullptr)
        return;
    if (IsAutoRotationRequestedIOS())
    {
        if (m_RootController != nullptr && m_RootController == m_ViewControllerForOrientation[0])
            return;
        transitionToViewController(createRootViewController());
        // The new controller may allow the direction the device is already held in, so the system
        // is asked to turn now and not at the next device movement.
        ak::AttemptRotationToDeviceOrientation();
        return;
    }
    const int32_t wanted = InterfaceOrientationFromEngine(GetOrientationToApplyIOS());
    // Both 0 and values above 4 become 1, so 0 and 5 ask for the same orientation.
    orientInterface(wanted > 4 || wanted == 0 ? 1 : wanted);
}

// Needs the window and the view from DidFinishLaunching; without either it logs an error and
// leaves the window without a root controller.
void TorvoAppController::createUI()
{
    if (m_TorvoView == nullptr || m_Window == nullptr)
    {
        TORVO_ERROR(m_TorvoView == nullptr ? "_torvoView should be inited at this point"
                                           : "_window should be inited at this point");
        return;
    }
    m_RootController = createRootViewController();
    if (m_RootController == nullptr)
    {
        TORVO_ERROR("_rootController should be inited at this point");
        return;
    }
    willStartWithViewController(m_RootController);
    m_Window->SetRootViewController(m_RootController);
    // The splash covers the window until the game's interface is shown, with the loading indicator
    // when the bundle asks for one.
    ShowSplashScreen(m_Window.get());
    if (SplashScreenController* splash = CurrentSplashScreenController())
        ShowActivityIndicator(splash->GetView().get(), LoadingActivityIndicatorStyle());
}

void TorvoAppController::showGameUI()
{
    HideActivityIndicator();
    HideSplashScreen();
    // The surface takes the size and options the first scene asked for.
    if (g_ShellHooks.recreateSurface != nullptr)
        g_ShellHooks.recreateSurface();
    // Presents triggered while the window becomes visible are dropped, because the surface holds
    // no game frame yet.
    skipPresent = true;
    m_Window->MakeKeyAndVisible();
    skipPresent = false;
    if (m_RootView != nullptr)
    {
        m_Window->AddSubview(m_RootView);
        m_Window->SetRootViewController(m_RootController);
        m_Window->BringSubviewToFront(m_RootView.get());
    }
    // Set before the first frame. From here an activation resumes the player where before it would
    // schedule a start.
    g_Flags.engineStarted = true;
    // The first frame fills the new surface without showing it; the repaint after it shows a whole frame
    // instead of the empty surface.
    skipPresent = true;
    if (!PlayerIsPausedIOS())
        frameBody();
    skipPresent = false;
    repaint();
    if (g_ShellHooks.crashReporterViewLoaded != nullptr)
        g_ShellHooks.crashReporterViewLoaded();
}

// Gives null before OS 8.0 or without a root view; the caller then adds nothing. Passing false
// takes what is on screen now without waiting for pending changes.
std::shared_ptr<ak::View> TorvoAppController::createSnapshotView()
{
    if (!GetOSVersionFlags().atLeast8_0 || m_RootView == nullptr)
        return nullptr;
    return m_RootView->SnapshotViewAfterScreenUpdates(false);
}

// Removal is queued on the main queue just like the adding in WillResignActive, and does nothing
// when no snapshot was made.
void TorvoAppController::removeSnapshotView()
{
    std::weak_ptr<TorvoAppController> self = weak_from_this();
    ak::DispatchMainAsync(
        [self]
        {
            std::shared_ptr<TorvoAppController> controller = self.lock();
            if (controller == nullptr || controller->m_SnapshotView == nullptr)
                return;
            controller->m_SnapshotView->RemoveFromSuperview();
            controller->m_SnapshotView.reset();
        });
}

// Offers up to three preferred APIs. If none can be created the selection stays apiNone.
void TorvoAppController::selectRenderingAPI()
{
    if (g_SelectedAPI != apiNone)
    {
        TORVO_ERROR("[TorvoAppController selectRenderingApi] called twice");
        return;
    }
    int32_t apis[3];
    const int32_t count = GetPreferredRenderingAPIs(3, apis);
    g_SelectedAPI = ChooseRenderingAPI(apis, count);
}

// A call before the selection logs an error but still answers, with apiNone.
int32_t TorvoAppController::renderingAPI() const
{
    if (g_SelectedAPI == apiNone)
        TORVO_ERROR(
            "[TorvoAppController renderingAPI] called before [TorvoAppController selectRenderingApi]");
    return g_SelectedAPI;
}

// The callback holds the controller weakly, so the link does not keep it alive. The frame interval
// is set after creation, because callbackFramerateChange needs the link, and before the run loop
// can deliver a tick.
void TorvoAppController::createDisplayLink()
{
    if (m_DisplayLink != nullptr)
        return;
    std::weak_ptr<TorvoAppController> self = weak_from_this();
    m_DisplayLink = ak::DisplayLink::Create(
        [self](ak::DisplayLink&)
        {
            if (std::shared_ptr<TorvoAppController> controller = self.lock())
                controller->repaintDisplayLink();
        });
    callbackFramerateChange(QueryTargetFrameRateForDisplayLink());
    m_DisplayLink->AddToMainRunLoop();
}

// m_DisplayLink stays set after the stop, so createDisplayLink does not make a second link.
void TorvoAppController::stopDisplayLink()
{
    if (m_DisplayLink != nullptr)
        m_DisplayLink->Invalidate();
}

void TorvoAppController::repaintDisplayLink()
{
    // Held: the quit handling inside the frame may drop the application's last reference.
    std::shared_ptr<TorvoAppController> keep = shared_from_this();
    // Paused during the frame so that a run loop turned inside it, as the input pump may do, does
    // not deliver another tick and start a frame within the frame.
    m_DisplayLink->SetPaused(true);
    if (!g_Flags.appInactive)
        repaint();
    m_DisplayLink->SetPaused(false);
}

// Orientation and surface changes are settled before the frame is drawn, and happen even for a
// paused player; only the frame itself is skipped then.
void TorvoAppController::repaint()
{
    if (g_ShellHooks.checkOrientationRequest != nullptr)
        g_ShellHooks.checkOrientationRequest();
    if (g_ShellHooks.recreateSurfaceIfNeeded != nullptr)
        g_ShellHooks.recreateSurfaceIfNeeded();
    // A keyboard a script opened during the last frame shows now, not inside the opening call, in the
    // orientation just applied.
    KeyboardBridgeShowPending();
    if (!PlayerIsPausedIOS())
        frameBody();
}

// Runs one player frame with the right OpenGL ES context current, then handles run failures and
// input. With Metal no context is switched.
void TorvoAppController::frameBody()
{
    gles::EAGLContext* previous = nullptr;
    gles::EAGLContext* frameContext = MainDisplayContextGLES();
    // The main display's own context is preferred; the shared one serves until that exists.
    if (frameContext == nullptr)
        frameContext = g_SharedContext.get();
    // Below, this flag comes to mean that a switch was made and has to be undone. It is cleared
    // when the context was already current, so the end of the frame restores nothing.
    bool gles = frameContext != nullptr && (g_SelectedAPI == apiOpenGLES2 || g_SelectedAPI == apiOpenGLES3);
    if (gles)
    {
        previous = gles::EAGLContext::CurrentContext();
        // Usually the main display's context stays current from frame to frame: then neither switch is
        // needed.
        if (previous == frameContext)
            gles = false;
        else
            gles::EAGLContext::SetCurrentContext(frameContext);
    }
    try
    {
        PlayerBeforeFrameIOS();
        PlayerLoopFrameIOS();
    }
    catch (...)
    {
        // Script exceptions are caught at their invocations; one that escapes still only ends this frame.
        TORVO_ERROR("An exception escaped the frame; the player continues with the next frame");
    }
    ak::Application& app = ak::Application::Shared();
    // A failure the engine noted (data the run needs could not be read, the game stopped making progress)
    // ends the run at the end of its frame, through the usual stop. A first scene that failed ends it on
    // the start-up's own path, with the shell's line (a frame can run before that path goes on).
    if (HasRunFailure() && !app.StopRequested() && !FirstSceneFailedToLoad())
    {
        LogConsolePrintf("The run failed: %s; the player stops\n", GetRunFailure().c_str());
        app.RequestStop(1);
        app.Terminate();
    }
    // Handles touches that arrived during the frame, so the next one sees them without waiting for
    // the run loop. Skipped while the application ignores interaction.
    if (m_PumpInputEachFrame && !app.IsIgnoringInteractionEvents())
        ak::RunLoop::Main().AcceptPendingInput();
    if (gles)
        gles::EAGLContext::SetCurrentContext(previous);
}

// Finishes what had to wait for the graphics device. The render delegate is attached and told of
// the main surface before the recreate hook runs, and screenshots are allowed last, on the surface
// that is current by then.
void TorvoAppController::callbackGfxInited()
{
    if (g_ShellHooks.initMainDisplayRendering != nullptr)
        g_ShellHooks.initMainDisplayRendering();
    if (g_SharedContext != nullptr && (g_SelectedAPI == apiOpenGLES2 || g_SelectedAPI == apiOpenGLES3))
        InitRenderingGLES();
    if (g_SelectedAPI == apiMetal)
        MultisampleAvailable = 1; // every Metal device renders into multisample textures
    m_GfxInited = true;
    shouldAttachRenderDelegate();
    if (renderDelegate != nullptr)
        renderDelegate->MainDisplayInited(mainDisplaySurface);
    if (g_ShellHooks.recreateSurface != nullptr)
        g_ShellHooks.recreateSurface();
    if (mainDisplaySurface != nullptr)
        mainDisplaySurface->allowScreenshot = 1;
}

// Drops the present while showGameUI suppresses it or the application is inactive; the frame has
// been rendered all the same.
void TorvoAppController::callbackPresent(const TorvoFrameStats* stats)
{
    if (skipPresent || g_Flags.appInactive)
        return;
    if (g_ShellHooks.presentMainDisplay != nullptr)
        g_ShellHooks.presentMainDisplay(stats);
}

// Also works before the display link exists: then only the input flag is stored, and
// createDisplayLink calls again with the current rate.
void TorvoAppController::callbackFramerateChange(int32_t rate)
{
    const int32_t interval = FrameIntervalForFrameRate(rate);
    // Input is pumped only at full rate on several processors before OS 10.0: a rate of 60 gives
    // interval 1 and may pump, 30 gives interval 2 and does not.
    m_PumpInputEachFrame =
        interval == 1 && ak::Device::Current().ProcessorCount() > 1 && !GetOSVersionFlags().atLeast10_0;
    if (m_DisplayLink != nullptr)
        m_DisplayLink->SetFrameInterval(interval);
}

bool TorvoAppController::paused() const
{
    return PlayerIsPausedIOS();
}

void TorvoAppController::setPaused(bool paused)
{
    PlayerSetPausedIOS(paused);
}

// The flag goes up first, so a tick that still arrives repaints nothing. A quitHandler replaces
// the normal ending: the display link is then not stopped and no stop is requested here.
void TorvoAppController::handleQuit()
{
    g_Flags.appInactive = true;
    if (quitHandler)
    {
        quitHandler();
        return;
    }
    // The application's main loop ends and the entry returns 0 from the process; no further frame
    // is drawn.
    stopDisplayLink();
    ak::Application::Shared().RequestStop(0);
}

// Null when there is no delegate or it is of another class; the Notify functions below then do
// nothing.
TorvoAppController* GetAppController()
{
    return dynamic_cast<TorvoAppController*>(ak::Application::Shared().Delegate());
}

void RegisterTorvoAppControllerClass()
{
    // The class is registered by name with a factory, so the application can create its delegate
    // from the name alone.
    ak::RegisterDelegateClass("TorvoAppController", [] { return std::make_shared<TorvoAppController>(); });
}

void NotifyGfxInited()
{
    if (TorvoAppController* controller = GetAppController())
        controller->callbackGfxInited();
}

void NotifyPresent(const TorvoFrameStats* stats)
{
    if (TorvoAppController* controller = GetAppController())
        controller->callbackPresent(stats);
}

void NotifyFrameRateChange(int32_t rate)
{
    if (TorvoAppController* controller = GetAppController())
        controller->callbackFramerateChange(rate);
}

void InitMainDisplayRendering()
{
    if (g_ShellHooks.initMainDisplayRendering != nullptr)
        g_ShellHooks.initMainDisplayRendering();
}

int32_t TorvoSelectedRenderingAPI()
{
    return g_SelectedAPI;
}

// Borrowed: the pointer is valid until the shared context is replaced or reset. Null when no
// OpenGL ES context was created here, as with a probe.
gles::EAGLContext* GetSharedGLESContext()
{
    return g_SharedContext.get();
}

void* GetMetalDevice()
{
    return g_MetalDevice;
}

// Without a controller the run is still ended, with the same result 0.
void TorvoAppControllerHandleQuit()
{
    if (TorvoAppController* controller = GetAppController())
        controller->handleQuit();
    else
        ak::Application::Shared().RequestStop(0);
}

// Puts the file-level state back to how it was at start, so selectRenderingAPI can run again.
// Installed hooks and probes stay as they are.
void ResetTorvoAppControllerForTests()
{
    ClearRunFailure();
    g_Flags = ShellStateFlags();
    g_SelectedAPI = apiNone;
    g_SharedContext.reset();
    g_MetalBundle.reset();
    // The device the framework's symbol answered holds one reference for the shell.
    if (g_MetalDevice != nullptr)
        static_cast<mtl::Device*>(g_MetalDevice)->release();
    // Cleared after the release so that a second reset does not release the device twice.
    g_MetalDevice = nullptr;
}
