#pragma once
// TorvoAppController: the application delegate of the shell. It starts the engine without graphics while
// launching, starts graphics and the first scene at the first activation, toggles focus and pause when
// the application resigns or regains activity, drives one engine frame per display-link tick and cleans
// up on termination or on a quit request.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/UIKit.h"

namespace gles
{
class EAGLContext;
}
class RenderPluginDelegate;
struct TorvoFrameStats;
struct TorvoDisplaySurfaceBase;

// Rendering API codes.
enum RenderingAPI : int32_t
{
    apiNone = 0,
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

// How the API choice creates its objects (tests replace them). Null entries use the platform.
struct RenderingAPIProbes
{
    // An OpenGL ES context of the API (2 or 3); false when none can be made.
    bool (*createGLESContext)(int32_t api) = nullptr;
    // The Metal framework and its system default device; false when either is missing.
    bool (*createMetalDevice)() = nullptr;
};
void SetRenderingAPIProbes(const RenderingAPIProbes& probes);
// The first API of the list that can be created, or apiNone (OpenGL ES 3 needs 7.0, Metal 8.0).
int32_t ChooseRenderingAPI(const int32_t* apis, int32_t count);

// Display-link frame interval for a target frame rate: 1 for r <= 0, else 60 / r truncated, at least 1.
int32_t FrameIntervalForFrameRate(int32_t rate);

// What the controller needs of the parts of the shell around it (display manager, game view, view
// hierarchy, notifications service, crash reporter). Null entries are skipped.
struct ShellServiceHooks
{
    void (*createMainDisplay)(ak::Window* window, ak::View* view) = nullptr;
    void (*initMainDisplayRendering)() = nullptr;
    void (*presentMainDisplay)(const TorvoFrameStats* stats) = nullptr;
    void (*updateDisplayListInTorvo)() = nullptr; // null: the script display list from the screens
    void (*checkOrientationRequest)() = nullptr;
    void (*recreateSurfaceIfNeeded)() = nullptr;
    void (*recreateSurface)() = nullptr;
    void (*initKeyboard)() = nullptr;
    void (*stopMotionSensors)() = nullptr;
    // The game's notification plug-in and the engine's notification service.
    void (*pluginReceivedNotification)(const ak::Value& userInfo) = nullptr;
    void (*serviceReceivedLocalNotification)(const ak::Value& notification) = nullptr;
    void (*serviceReceivedRemoteNotification)(const ak::Value& payload) = nullptr;
    void (*serviceRegisteredDeviceToken)(const std::string& token) = nullptr;
    void (*serviceFailedToRegister)(const std::string& error) = nullptr;
    // Asked first to handle an opened URL.
    bool (*crashReporterHandlesURL)(const std::string& url) = nullptr;
    // Told once, when the game view shows its first frame.
    void (*crashReporterViewLoaded)() = nullptr;
};
void SetShellServiceHooks(const ShellServiceHooks& hooks);

class TorvoAppController : public ak::ApplicationDelegate,
                           public std::enable_shared_from_this<TorvoAppController>
{
public:
    TorvoAppController();
    ~TorvoAppController() override;

    bool WillFinishLaunching(ak::Application&, const ak::Value& options) override;
    bool DidFinishLaunching(ak::Application&, const ak::Value& options) override;
    void DidBecomeActive(ak::Application&) override;
    void WillResignActive(ak::Application&) override;
    void DidEnterBackground(ak::Application&) override;
    void WillEnterForeground(ak::Application&) override;
    void DidReceiveMemoryWarning(ak::Application&) override;
    void WillTerminate(ak::Application&) override;
    bool OpenURL(ak::Application&, const std::string& url, const ak::Value& sourceApplication,
                 const ak::Value& annotation) override;
    uint32_t SupportedInterfaceOrientationsForWindow(ak::Application&, ak::Window*) override;
    void DidReceiveLocalNotification(ak::Application&, const ak::Value& notification) override;
    void DidReceiveRemoteNotification(ak::Application&, const ak::Value& payload) override;
    void DidReceiveRemoteNotificationForFetch(ak::Application&, const ak::Value& payload,
                                              const std::function<void(int32_t)>& completion) override;
    void DidRegisterForRemoteNotifications(ak::Application&, const std::string& token) override;
    void DidFailToRegisterForRemoteNotifications(ak::Application&, const std::string& error) override;

    // Start at the first activation (on a later run-loop turn).
    void startTorvo();
    // Hooks for subclasses.
    virtual void preStartTorvo() {}
    virtual void shouldAttachRenderDelegate() {}
    virtual std::shared_ptr<ak::View> createTorvoView();
    virtual void createUI();
    virtual void showGameUI();
    virtual std::shared_ptr<ak::View> createSnapshotView();
    void removeSnapshotView();

    // The root view controllers and the interface orientation (interface codes; above 4 taken as 1).
    // Slot 0 of the controller table is the auto-rotating controller, slots 1 to 4 the controllers
    // locked to one orientation; each is made on first use and kept.
    std::shared_ptr<ak::ViewController> createAutorotatingTorvoViewController();
    std::shared_ptr<ak::ViewController> createTorvoViewControllerForOrientation(int32_t orientation);
    std::shared_ptr<ak::ViewController> createRootViewControllerForOrientation(int32_t orientation);
    std::shared_ptr<ak::ViewController> createRootViewController();
    void willStartWithViewController(const std::shared_ptr<ak::ViewController>& controller);
    void transitionToViewController(const std::shared_ptr<ak::ViewController>& controller);
    void interfaceWillChangeOrientationTo(int32_t orientation);
    void interfaceDidChangeOrientationFrom(int32_t orientation);
    void updateAppOrientation(int32_t orientation);
    void orientInterface(int32_t orientation);
    // Applies the orientation the engine asks for; run before every frame.
    void checkOrientationRequest();
    ak::ViewController* rootController() const { return m_RootController.get(); }

    // Rendering.
    void selectRenderingAPI();
    int32_t renderingAPI() const;
    void createDisplayLink();
    // Takes the display link off the main run loop; the shell's termination path calls it, so that
    // nothing is left for static destruction to tear down.
    void stopDisplayLink();
    void repaintDisplayLink();
    void repaint();
    void callbackGfxInited();
    void callbackPresent(const TorvoFrameStats* stats);
    void callbackFramerateChange(int32_t rate);
    bool paused() const;
    void setPaused(bool paused);

    ak::Window* window() const { return m_Window.get(); }
    ak::View* torvoView() const { return m_TorvoView.get(); }
    ak::View* rootView() const { return m_RootView.get(); }
    ak::View* snapshotView() const { return m_SnapshotView.get(); }
    ak::DisplayLink* displayLink() const { return m_DisplayLink.get(); }
    int64_t interfaceOrientation() const { return m_CurOrientation; }
    bool pumpInputEachFrame() const { return m_PumpInputEachFrame; }
    bool gfxInited() const { return m_GfxInited; }
    bool skipPresent = false;

    std::function<void()> quitHandler;
    std::shared_ptr<RenderPluginDelegate> renderDelegate;
    TorvoDisplaySurfaceBase* mainDisplaySurface = nullptr; // set by the display manager

    // The frame body alone (the game view runs it after recreating its surface).
    void runFrameBody() { frameBody(); }
    // Called by the entry points after a frame that requested quitting.
    void handleQuit();

private:
    void frameBody();

    std::shared_ptr<ak::Window> m_Window;
    std::shared_ptr<ak::View> m_TorvoView;
    std::shared_ptr<ak::View> m_RootView;
    std::shared_ptr<ak::ViewController> m_RootController;
    std::shared_ptr<ak::ViewController> m_ViewControllerForOrientation[5];
    std::shared_ptr<ak::View> m_SnapshotView;
    std::shared_ptr<ak::DisplayLink> m_DisplayLink;
    int64_t m_CurOrientation = 0; // 0 until the first controller fixes it
    bool m_GfxInited = false;
    bool m_PumpInputEachFrame = false;
};

// The shell's state flags.
struct ShellStateFlags
{
    bool engineStarted = false;
    bool pausedBeforeResign = false;
    bool appInactive = false;
    bool startScheduled = false;
};
ShellStateFlags& GetShellStateFlags();

// The application delegate when it is a TorvoAppController, else null.
TorvoAppController* GetAppController();
// The delegate class name the entry starts the application with ("TorvoAppController" by default); a
// plug-in may replace it before the entry runs with the name of a registered subclass.
extern const char* g_TorvoAppControllerClassName;
// Registers TorvoAppController under its class name.
void RegisterTorvoAppControllerClass();

// C entry points of the frame loop for the engine.
void NotifyGfxInited();
void NotifyPresent(const TorvoFrameStats* stats);
void NotifyFrameRateChange(int32_t rate);
void InitMainDisplayRendering();
int32_t TorvoSelectedRenderingAPI();
gles::EAGLContext* GetSharedGLESContext();
void* GetMetalDevice();
void TorvoAppControllerHandleQuit();

// Forgets the selected API, its objects and the shell flags (tests).
void ResetTorvoAppControllerForTests();
