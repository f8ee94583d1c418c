/*
 * Connects listener objects to the application's notifications and fans render events out to a
 * group of plug-in delegates. The two register functions add one observer for each handler a
 * listener has filled in and return the tokens. A render delegate registers itself when the main
 * display is ready; the array delegate does the same and passes both lifecycle messages and
 * display events on to its members. Handlers must therefore be set before registration.
 */
#include "Classes/LifeCycleListener.h"

const char* const kTorvoDidRegisterForRemoteNotificationsWithDeviceToken =
    "kTorvoDidRegisterForRemoteNotificationsWithDeviceToken";
const char* const kTorvoDidFailToRegisterForRemoteNotificationsWithError =
    "kTorvoDidFailToRegisterForRemoteNotificationsWithError";
const char* const kTorvoDidReceiveRemoteNotification = "kTorvoDidReceiveRemoteNotification";
const char* const kTorvoDidReceiveLocalNotification = "kTorvoDidReceiveLocalNotification";
const char* const kTorvoOnOpenURL = "kTorvoOnOpenURL";

namespace
{
template <class Listener>
void Observe(std::vector<ak::NotificationCenter::Token>& tokens, const std::shared_ptr<Listener>& listener,
             NotificationHandler Listener::*member, const char* name)
{
    // A handler that is empty now gets no observer, so filling it in later has no effect.
    if (!((*listener).*member))
        return;
    // The observer holds the listener weakly and does not prolong its life. lock() keeps it alive
    // for the length of one call, and after its end the observer does nothing.
    std::weak_ptr<Listener> weak = listener;
    tokens.push_back(ak::NotificationCenter::Default().AddObserver(name, nullptr,
                                                                   [weak, member](const ak::Notification& n)
                                                                   {
                                                                       if (std::shared_ptr<Listener> l =
                                                                               weak.lock())
                                                                           if ((*l).*member)
                                                                               ((*l).*member)(n);
                                                                   }));
}
} // namespace

// The caller owns the returned tokens and needs them to remove the observers. A null listener
// gives an empty list.
std::vector<ak::NotificationCenter::Token>
RegisterLifeCycleListener(const std::shared_ptr<LifeCycleListener>& listener)
{
    std::vector<ak::NotificationCenter::Token> tokens;
    if (!listener)
        return tokens;
    Observe(tokens, listener, &LifeCycleListener::didFinishLaunching,
            ak::kApplicationDidFinishLaunchingNotification);
    Observe(tokens, listener, &LifeCycleListener::didBecomeActive,
            ak::kApplicationDidBecomeActiveNotification);
    Observe(tokens, listener, &LifeCycleListener::willResignActive,
            ak::kApplicationWillResignActiveNotification);
    Observe(tokens, listener, &LifeCycleListener::didEnterBackground,
            ak::kApplicationDidEnterBackgroundNotification);
    Observe(tokens, listener, &LifeCycleListener::willEnterForeground,
            ak::kApplicationWillEnterForegroundNotification);
    Observe(tokens, listener, &LifeCycleListener::willTerminate, ak::kApplicationWillTerminateNotification);
    return tokens;
}

std::vector<ak::NotificationCenter::Token>
RegisterAppDelegateListener(const std::shared_ptr<AppDelegateListener>& listener)
{
    // The lifecycle handlers belong to the base type, and Observe deduces one Listener type from
    // both the pointer and the member. They are therefore registered through the base function,
    // and the ones below with the derived type.
    std::vector<ak::NotificationCenter::Token> tokens = RegisterLifeCycleListener(listener);
    if (!listener)
        return tokens;
    using L = AppDelegateListener;
    Observe(tokens, listener, &L::didRegisterForRemoteNotificationsWithDeviceToken,
            kTorvoDidRegisterForRemoteNotificationsWithDeviceToken);
    Observe(tokens, listener, &L::didFailToRegisterForRemoteNotificationsWithError,
            kTorvoDidFailToRegisterForRemoteNotificationsWithError);
    Observe(tokens, listener, &L::didReceiveRemoteNotification, kTorvoDidReceiveRemoteNotification);
    Observe(tokens, listener, &L::didReceiveLocalNotification, kTorvoDidReceiveLocalNotification);
    Observe(tokens, listener, &L::onOpenURL, kTorvoOnOpenURL);
    Observe(tokens, listener, &L::applicationDidReceiveMemoryWarning,
            ak::kApplicationDidReceiveMemoryWarningNotification);
    Observe(tokens, listener, &L::applicationSignificantTimeChange,
            ak::kApplicationSignificantTimeChangeNotification);
    Observe(tokens, listener, &L::applicationWillChangeStatusBarFrame,
            ak::kApplicationWillChangeStatusBarFrameNotification);
    Observe(tokens, listener, &L::applicationWillChangeStatusBarOrientation,
            ak::kApplicationWillChangeStatusBarOrientationNotification);
    return tokens;
}

void RenderPluginDelegate::MainDisplayInited(TorvoDisplaySurfaceBase* surface)
{
    mainDisplaySurface = surface;
    // Needs an object already owned by a shared_ptr. The tokens are not kept; the observers fall
    // silent with the delegate because they hold it weakly.
    RegisterLifeCycleListener(shared_from_this());
}

RenderPluginArrayDelegate::RenderPluginArrayDelegate()
{
    // The five lifecycle messages pass on to every delegate that implements them.
    auto forward = [this](NotificationHandler LifeCycleListener::*member)
    {
        // The handler captures this and is stored in the same object, so it is valid for this
        // instance only. Observe's lock keeps the instance alive while it runs.
        return [this, member](const ak::Notification& n)
        {
            // Works on a copy, so a delegate may change the array from its handler without
            // upsetting the loop, and the copied pointers keep the members alive until it ends.
            const std::vector<std::shared_ptr<RenderPluginDelegate>> delegates = delegateArray;
            for (const auto& d : delegates)
                if (d && (*d).*member)
                    ((*d).*member)(n);
        };
    };
    // Set in the constructor because MainDisplayInited registers just the handlers that are filled
    // in. didFinishLaunching is left empty, so it gets no observer.
    didBecomeActive = forward(&LifeCycleListener::didBecomeActive);
    willResignActive = forward(&LifeCycleListener::willResignActive);
    didEnterBackground = forward(&LifeCycleListener::didEnterBackground);
    willEnterForeground = forward(&LifeCycleListener::willEnterForeground);
    willTerminate = forward(&LifeCycleListener::willTerminate);
}

uint32_t RenderPluginArrayDelegate::RespondsTo() const
{
    // The array claims all four events whatever its members support; each walk below then checks
    // the member's own mask.
    return kMainDisplayInited | kOnBeforeMainDisplaySurfaceRecreate | kOnAfterMainDisplaySurfaceRecreate |
           kOnFrameResolved;
}

void RenderPluginArrayDelegate::MainDisplayInited(TorvoDisplaySurfaceBase* surface)
{
    // The base call stores the surface and registers the array itself, before any member hears of
    // the display.
    RenderPluginDelegate::MainDisplayInited(surface);
    const auto delegates = delegateArray; // held for the walk
    for (const auto& d : delegates)
        if (d && (d->RespondsTo() & kMainDisplayInited) != 0)
            d->MainDisplayInited(surface);
}

void RenderPluginArrayDelegate::OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    // The members get the same params object in array order, so a later one sees what an earlier
    // one changed.
    const auto delegates = delegateArray;
    for (const auto& d : delegates)
        if (d && (d->RespondsTo() & kOnBeforeMainDisplaySurfaceRecreate) != 0)
            d->OnBeforeMainDisplaySurfaceRecreate(params);
}

void RenderPluginArrayDelegate::OnAfterMainDisplaySurfaceRecreate()
{
    const auto delegates = delegateArray;
    for (const auto& d : delegates)
        if (d && (d->RespondsTo() & kOnAfterMainDisplaySurfaceRecreate) != 0)
            d->OnAfterMainDisplaySurfaceRecreate();
}

void RenderPluginArrayDelegate::OnFrameResolved()
{
    // The copy is made for each resolved frame, so a member added during the walk gets its first
    // call with the next frame.
    const auto delegates = delegateArray;
    for (const auto& d : delegates)
        if (d && (d->RespondsTo() & kOnFrameResolved) != 0)
            d->OnFrameResolved();
}
