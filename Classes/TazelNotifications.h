#pragma once
// The remote-notification plug-in: an application controller of its own (`TazelNotifications`, made the
// process's controller by RegisterTazelNotificationsClass before the application starts) registers for
// remote notifications at every launch, turns the device token into upper-case hex text and each
// received payload into compact JSON text, and hands both to the callbacks the game registered (each gets
// a copy made with strdup, which it owns). The JSON holds every key of the payload plus "body" (the alert
// text, or the alert dictionary's "body"), "title", "badge" and "sound" lifted from "aps", and "clicked":
// true when the player opened the notification (it launched the application, or arrived while the
// application was inactive or in the background). Payloads over 4 KiB of JSON are dropped with one line.
#include <string>

#include "Classes/TorvoAppController.h"
#include "platform/appkit/Value.h"

using TazelDeviceTokenCallback = void (*)(char* text);
using TazelPayloadCallback = void (*)(char* text);

extern "C" void TazelNotificationsRegister(TazelDeviceTokenCallback onToken, TazelPayloadCallback onPayload);
// A copy of the last token's text the caller frees, or null before a token arrived.
extern "C" char* TazelNotificationsGetDeviceToken();

// The largest payload JSON handed to the game.
constexpr size_t kMaxNotificationPayloadBytes = 4096;

// Each byte as two upper-case hex digits, in order.
std::string TazelNotificationsTokenText(const std::string& tokenBytes);
// The payload's JSON text as the callback gets it; false (and a logged line) when it cannot be written.
bool TazelNotificationsPayloadJson(const ak::Value& payload, bool clicked, std::string* json);
// Builds the JSON text and calls the payload callback (nothing without one, or for a payload too big).
void TazelNotificationsSerializePayload(const ak::Value& payload, bool clicked);

class TazelNotifications : public TorvoAppController
{
public:
    bool DidFinishLaunching(ak::Application& app, const ak::Value& options) override;
    void DidRegisterForRemoteNotifications(ak::Application& app, const std::string& token) override;
    void DidFailToRegisterForRemoteNotifications(ak::Application& app, const std::string& error) override;
    void DidReceiveRemoteNotification(ak::Application& app, const ak::Value& payload) override;
};

// Registers the controller class and makes it the one the application starts with.
void RegisterTazelNotificationsClass();
// The shell's hook for the notification that launched or re-opened the application (a local
// notification's user info or a remote payload): handed to the receiver the game's plug-ins set.
void SetLaunchNotificationReceiver(void (*receiver)(const ak::Value& userInfoOrPayload));
void PluginReceivedNotification(const ak::Value& userInfoOrPayload);
// Forgets the callbacks and the token (tests).
void ResetTazelNotificationsForTests();
