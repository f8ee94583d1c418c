#pragma once
// Lifecycle listeners for native plug-ins: a listener sets the handlers it implements and is subscribed to
// exactly the matching application and shell notifications. Render-plugin delegates follow the main
// display's surface; the array delegate passes every message on to a list of delegates.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/appkit/Foundation.h"

struct TorvoDisplaySurfaceBase;
struct RenderingSurfaceParams;

// Shell notifications posted by the application controller.
extern const char* const kTorvoDidRegisterForRemoteNotificationsWithDeviceToken;
extern const char* const kTorvoDidFailToRegisterForRemoteNotificationsWithError;
extern const char* const kTorvoDidReceiveRemoteNotification;
extern const char* const kTorvoDidReceiveLocalNotification;
extern const char* const kTorvoOnOpenURL;

using NotificationHandler = std::function<void(const ak::Notification&)>;

// An empty handler is one the listener does not implement.
struct LifeCycleListener
{
    virtual ~LifeCycleListener() = default;
    NotificationHandler didFinishLaunching;
    NotificationHandler didBecomeActive;
    NotificationHandler willResignActive;
    NotificationHandler didEnterBackground;
    NotificationHandler willEnterForeground;
    NotificationHandler willTerminate;
};

struct AppDelegateListener : LifeCycleListener
{
    NotificationHandler didRegisterForRemoteNotificationsWithDeviceToken;
    NotificationHandler didFailToRegisterForRemoteNotificationsWithError;
    NotificationHandler didReceiveRemoteNotification;
    NotificationHandler didReceiveLocalNotification;
    NotificationHandler onOpenURL;
    NotificationHandler applicationDidReceiveMemoryWarning;
    NotificationHandler applicationSignificantTimeChange;
    NotificationHandler applicationWillChangeStatusBarFrame;
    NotificationHandler applicationWillChangeStatusBarOrientation;
};

// Observes, from any sender, the notification of every handler the listener has set when registering. The
// listener is held weakly; it stays subscribed until the returned observations are removed.
std::vector<ak::NotificationCenter::Token>
RegisterLifeCycleListener(const std::shared_ptr<LifeCycleListener>& listener);
std::vector<ak::NotificationCenter::Token>
RegisterAppDelegateListener(const std::shared_ptr<AppDelegateListener>& listener);

class RenderPluginDelegate : public LifeCycleListener,
                             public std::enable_shared_from_this<RenderPluginDelegate>
{
public:
    enum Method : uint32_t
    {
        kMainDisplayInited = 1,
        kOnBeforeMainDisplaySurfaceRecreate = 2,
        kOnAfterMainDisplaySurfaceRecreate = 4,
        kOnFrameResolved = 8,
    };
    // The render messages this delegate implements; callers send only those.
    virtual uint32_t RespondsTo() const { return kMainDisplayInited; }

    // Keeps the surface and subscribes the delegate's lifecycle handlers.
    virtual void MainDisplayInited(TorvoDisplaySurfaceBase* surface);
    virtual void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) { (void)params; }
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    virtual void OnFrameResolved() {}

    TorvoDisplaySurfaceBase* mainDisplaySurface = nullptr; // not owned
};

class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    RenderPluginArrayDelegate();
    uint32_t RespondsTo() const override;
    void MainDisplayInited(TorvoDisplaySurfaceBase* surface) override;
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void OnAfterMainDisplaySurfaceRecreate() override;
    void OnFrameResolved() override;

    std::vector<std::shared_ptr<RenderPluginDelegate>> delegateArray;
};
