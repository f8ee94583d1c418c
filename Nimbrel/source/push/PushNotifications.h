#pragma once
// Connects the device's remote-notification token with the player's session on the push service: device
// registration and removal, the report that a campaign's notification was opened, and the service routing
// data of a received notification. Requests are authenticated with the session and run on the service's
// own thread; results reach the game thread.
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace hxn
{

class IdentitySessionBase;

class PushNotifications
{
public:
    using SuccessCallback = std::function<void()>;
    using ErrorCallback = std::function<void(int, const std::string&)>;

    // A null session throws hxn::Exception "PushNotifications: Identity is null.".
    PushNotifications(std::shared_ptr<IdentitySessionBase> session, const std::string& messageToken);
    virtual ~PushNotifications();
    PushNotifications(const PushNotifications&) = delete;
    PushNotifications& operator=(const PushNotifications&) = delete;

    // Binding hooks; empty here.
    virtual void onHook(int) {}
    virtual void onHook(int, int, const std::string&) {}

    // Only 200 is success; another status gives (status, body), a transport failure (500, its message).
    // An empty callback (or an empty campaign id) makes the call do nothing.
    void registerDevice(SuccessCallback success, ErrorCallback error);
    void unregisterDevice(SuccessCallback success, ErrorCallback error);
    void notificationClicked(const std::string& campaignId, SuccessCallback success, ErrorCallback error);
    std::string getMessageToken() const;

    static std::string serviceIdFromRemoteNotification(const std::string& payload);
    static std::pair<std::string, std::string> serviceInfoFromRemoteNotification(const std::string& payload);

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace hxn
