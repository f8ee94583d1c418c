#pragma once
// The player's inbox on the messaging service "messaging": a local list of the messages of the player's
// own actor, brought up to date on request and, while monitoring, every 60 seconds. The first
// synchronisation reads the unread messages, then the older ones before the first unread; every later one
// reads the unread messages alone. Texts are sent to other accounts' actors and messages deleted. All work
// happens on the game thread.
#include "Nimbrel/source/messaging/Messaging.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hxn
{

class IdentitySessionBase;

class Mailbox
{
public:
    enum StateType : int32_t
    {
        NotSynchronized = 0,
        Synchronizing = 1,
        Synchronized = 2
    };
    enum ErrorCode : int32_t
    {
        OtherError = 0,
        InvalidRequest = 1,
        PermissionDenied = 2,
        RequestFailed = 3
    };
    using StateHandler = std::function<void(StateType)>;
    using MessagesHandler = std::function<void(const std::vector<Message>&)>;
    using SuccessCallback = std::function<void()>;
    using FailureCallback = std::function<void(ErrorCode)>;

    // Raises the messaging service's exception for a null session.
    explicit Mailbox(std::shared_ptr<IdentitySessionBase> session);
    virtual ~Mailbox();
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;

    StateType getState() const;
    void setHandler(StateHandler handler);
    // Told only of the unread messages that arrive, never of the older ones of the first synchronisation.
    void setHandler(MessagesHandler handler);
    // Raises hxn::Exception "Message::Message: Invalid 'content' argument." for an empty content.
    void send(const std::string& accountId, const std::string& content, SuccessCallback onSuccess,
              FailureCallback onFailure);
    // Deletes on the service, then the local copy nearest the end of the list.
    void erase(const std::string& messageId, SuccessCallback onSuccess, FailureCallback onFailure);
    const std::vector<Message>& getMessages() const;
    // One synchronisation step, unless one is in flight.
    void synchronize();
    void startMonitoring();
    void stopMonitoring();

    // 0 and 1 -> InvalidRequest, 2 -> PermissionDenied, 3 and 4 -> RequestFailed, others OtherError.
    static ErrorCode toErrorCode(int32_t messagingCode);

    // Binding relays; the mailbox never calls them. The base versions do nothing.
    virtual void relaySendFailure(FailureCallback* callback, ErrorCode code);
    virtual void relayEraseSuccess(SuccessCallback* callback);
    virtual void relayStateChange(StateHandler* handler, StateType state);
    virtual void relaySendSuccess(SuccessCallback* callback);
    virtual void relayMessages(MessagesHandler* handler, const std::vector<Message>& messages);
    virtual void relayEraseFailure(FailureCallback* callback, ErrorCode code);

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace hxn
