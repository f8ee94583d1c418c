/*
 * Connects the application's push notification events to two C callbacks, one for the device token
 * and one for payloads as JSON. The delegate overrides call the base controller first, then store
 * or convert the data and pass it on. Callbacks and token share one state object, while the launch
 * notification receiver is a separate pointer.
 */
#include "Classes/TazelNotifications.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "engine/core/utilities/Logging.h"
#include "platform/appkit/Notifications.h"
#include "platform/appkit/UIKit.h"

namespace
{
constexpr uint32_t kAlertBadgeSound = 7;

struct TazelState
{
    TazelDeviceTokenCallback onToken = nullptr;
    TazelPayloadCallback onPayload = nullptr;
    // Empty until the first successful registration, which is how TazelNotificationsGetDeviceToken
    // knows to return null.
    std::optional<std::string> token;
};

TazelState& Tazel()
{
    static TazelState state;
    return state;
}

} // namespace

// Replaces both callbacks, and null switches one off. A token that arrived earlier is not sent
// again; the caller can fetch it with TazelNotificationsGetDeviceToken.
extern "C" void TazelNotificationsRegister(TazelDeviceTokenCallback onToken, TazelPayloadCallback onPayload)
{
    Tazel().onToken = onToken;
    Tazel().onPayload = onPayload;
}

extern "C" char* TazelNotificationsGetDeviceToken()
{
    // The strdup copy belongs to the caller, who must free it.
    return Tazel().token ? strdup(Tazel().token->c_str()) : nullptr;
}

void TazelNotificationsSerializePayload(const ak::Value& payload, bool clicked)
{
    std::string json;
    if (!TazelNotificationsPayloadJson(payload, clicked, &json))
        return;
    // The limit applies to the finished JSON in bytes, so the lifted "aps" entries count too. A
    // payload of exactly the limit still passes.
    if (json.size() > kMaxNotificationPayloadBytes)
    {
        LogConsolePrintf("Notification payload dropped: %zu bytes of JSON, more than %zu\n", json.size(),
                       kMaxNotificationPayloadBytes);
        return;
    }
    // The callback takes ownership of the copy, as nothing here frees it. With no callback set the
    // payload is not kept for later.
    if (Tazel().onPayload != nullptr)
        Tazel().onPayload(strdup(json.c_str()));
}

bool TazelNotifications::DidFinishLaunching(ak::Application& app, const ak::Value& options)
{
    const bool result = TorvoAppController::DidFinishLaunching(app, options);
    ak::RegisterUserNotificationTypes(kAlertBadgeSound);
    ak::RegisterForRemoteNotifications();
    // A payload among the launch options means the notification started the application, so it is
    // marked as clicked.
    if (const ak::Value* payload = options.Find(ak::kLaunchOptionsRemoteNotificationKey))
        TazelNotificationsSerializePayload(*payload, true);
    return result;
}

void TazelNotifications::DidRegisterForRemoteNotifications(ak::Application& app, const std::string& token)
{
    TorvoAppController::DidRegisterForRemoteNotifications(app, token);
    // Stored before the callback runs, so a callback that asks for the token already gets the new
    // one.
    Tazel().token = TazelNotificationsTokenText(token);
    if (Tazel().onToken != nullptr)
        Tazel().onToken(strdup(Tazel().token->c_str()));
}

void TazelNotifications::DidFailToRegisterForRemoteNotifications(ak::Application& app, const std::string& error)
{
    TorvoAppController::DidFailToRegisterForRemoteNotifications(app, error);
    // A failure without a description is this machine's push service with nothing set up (no token to
    // answer with): not worth a line in every run.
    if (!error.empty())
        LogConsolePrintf("Failed to register for remote notifications: %s\n", error.c_str());
}

void TazelNotifications::DidReceiveRemoteNotification(ak::Application& app, const ak::Value& payload)
{
    TorvoAppController::DidReceiveRemoteNotification(app, payload);
    if (payload.IsNone())
        return;
    // A payload that arrives while the application is in any state but Active is reported as
    // clicked.
    TazelNotificationsSerializePayload(payload, app.State() != ak::ApplicationState::Active);
}

void RegisterTazelNotificationsClass()
{
    // The name registered here and the controller class name set below must stay identical, since
    // the name is what links the two.
    ak::RegisterDelegateClass("TazelNotifications", [] { return std::make_shared<TazelNotifications>(); });
    g_TorvoAppControllerClassName = "TazelNotifications";
}

namespace
{
void (*g_LaunchNotificationReceiver)(const ak::Value&) = nullptr;
}

void SetLaunchNotificationReceiver(void (*receiver)(const ak::Value& userInfoOrPayload))
{
    g_LaunchNotificationReceiver = receiver;
}

void PluginReceivedNotification(const ak::Value& userInfoOrPayload)
{
    // Without a receiver the notification is dropped.
    if (g_LaunchNotificationReceiver != nullptr)
        g_LaunchNotificationReceiver(userInfoOrPayload);
}

void ResetTazelNotificationsForTests()
{
    // Clears both callbacks and the token; the launch notification receiver keeps its value.
    Tazel() = TazelState();
}
