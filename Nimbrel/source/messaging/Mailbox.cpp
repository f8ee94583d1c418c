#include "Nimbrel/source/messaging/Mailbox.h"

#include "Nimbrel/source/core/Timer.h"

#include <utility>

namespace hxn
{

namespace
{

constexpr int32_t kMonitoringSeconds = 60;

} // namespace

class Mailbox::Impl
{
public:
    explicit Impl(std::shared_ptr<IdentitySessionBase> session)
        : m_ownActor("u"), m_session(session), m_messaging(std::make_unique<Messaging>(session, "messaging"))
    {
    }
    ~Impl()
    {
        // The messaging instance goes first; a redirect still pending in it may outlive it, so its
        // completions also check that the mailbox is there.
        m_messaging.reset();
        m_alive.reset();
    }

    StateType state() const { return m_state; }
    void setStateHandler(StateHandler handler) { m_stateHandler = std::move(handler); }
    void setMessagesHandler(MessagesHandler handler) { m_messagesHandler = std::move(handler); }
    const std::vector<Message>& messages() const { return m_messages; }

    // A completion that runs only while the mailbox lives.
    template <class F> auto guarded(F f)
    {
        return [alive = std::weak_ptr<bool>(m_alive), f = std::move(f)](auto&&... args)
        {
            if (alive.lock())
                f(std::forward<decltype(args)>(args)...);
        };
    }

    void send(const std::string& accountId, const std::string& content, SuccessCallback onSuccess,
              FailureCallback onFailure)
    {
        auto message = std::make_shared<Message>(content);
        m_messaging->tell(Messaging::ActorHandle("u", accountId), message.get(),
                          guarded(
                              [message, onSuccess](Message&)
                              {
                                  if (onSuccess)
                                      onSuccess();
                              }),
                          guarded(
                              [message, onFailure](Messaging::ErrorCode code)
                              {
                                  if (onFailure)
                                      onFailure(toErrorCode(code));
                              }));
    }

    void erase(const std::string& messageId, SuccessCallback onSuccess, FailureCallback onFailure)
    {
        if (messageId.empty())
        {
            if (onFailure)
                onFailure(InvalidRequest);
            return;
        }
        m_messaging->deleteMessage(m_ownActor, messageId,
                                   guarded(
                                       [this, messageId, onSuccess]
                                       {
                                           removeMessage(messageId);
                                           if (onSuccess)
                                               onSuccess();
                                       }),
                                   guarded(
                                       [onFailure](Messaging::ErrorCode code)
                                       {
                                           if (onFailure)
                                               onFailure(toErrorCode(code));
                                       }));
    }

    void removeMessage(const std::string& messageId)
    {
        for (auto it = m_messages.rbegin(); it != m_messages.rend(); ++it)
            if (it->getId() == messageId)
            {
                m_messages.erase(std::next(it).base());
                return;
            }
    }

    void synchronize()
    {
        if (m_state == Synchronizing)
            return;
        setState(Synchronizing);
        if (m_phase == 0)
            doFullSyncPhase1();
        else if (m_phase == 1)
            doFullSyncPhase2();
        else
            doUnreadSync();
    }

    void startMonitoring()
    {
        if (m_monitoring)
            return;
        m_monitoring = true;
        synchronize();
        m_timer.setCallback(
            [this]
            {
                synchronize();
                m_timer.start(kMonitoringSeconds);
            });
        m_timer.start(kMonitoringSeconds);
    }

    void stopMonitoring()
    {
        if (!m_monitoring)
            return;
        m_monitoring = false;
        m_timer.stop();
    }

private:
    void setState(StateType state)
    {
        m_state = state;
        if (m_stateHandler)
            m_stateHandler(state);
    }
    void settle(StateType state)
    {
        if (m_state != state)
            setState(state);
    }
    // Unread messages go to the end of the list, and the handler is told of them.
    void takeUnread(const std::vector<Message>& unread)
    {
        m_messages.insert(m_messages.end(), unread.begin(), unread.end());
        if (!unread.empty() && m_messagesHandler)
            m_messagesHandler(unread);
    }
    Messaging::ErrorCallback failed()
    {
        return guarded([this](Messaging::ErrorCode) { settle(NotSynchronized); });
    }

    void doFullSyncPhase1()
    {
        m_messaging->fetch(m_ownActor, "unread", Messaging::Forward, 0,
                           guarded(
                               [this](const std::vector<Message>& unread)
                               {
                                   takeUnread(unread);
                                   m_cursor = unread.empty() ? std::string() : unread.front().getCursor();
                                   m_phase = 1;
                                   doFullSyncPhase2();
                               }),
                           failed());
    }

    void doFullSyncPhase2()
    {
        m_messaging->fetch(m_ownActor, m_cursor, Messaging::Backward, 0,
                           guarded(
                               [this](const std::vector<Message>& older)
                               {
                                   m_phase = 2;
                                   m_messages.insert(m_messages.begin(), older.begin(), older.end());
                                   settle(Synchronized);
                               }),
                           failed());
    }

    void doUnreadSync()
    {
        m_messaging->fetch(m_ownActor, "unread", Messaging::Forward, 0,
                           guarded(
                               [this](const std::vector<Message>& unread)
                               {
                                   takeUnread(unread);
                                   settle(Synchronized);
                               }),
                           failed());
    }

    const Messaging::ActorHandle m_ownActor;
    std::shared_ptr<IdentitySessionBase> m_session;
    StateType m_state = NotSynchronized;
    bool m_monitoring = false;
    int m_phase = 0;
    std::string m_cursor;
    StateHandler m_stateHandler;
    MessagesHandler m_messagesHandler;
    Timer m_timer;
    std::vector<Message> m_messages;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<Messaging> m_messaging;
};

Mailbox::Mailbox(std::shared_ptr<IdentitySessionBase> session)
    : m_impl(std::make_unique<Impl>(std::move(session)))
{
}

Mailbox::~Mailbox() = default;

Mailbox::StateType Mailbox::getState() const
{
    return m_impl->state();
}

void Mailbox::setHandler(StateHandler handler)
{
    m_impl->setStateHandler(std::move(handler));
}

void Mailbox::setHandler(MessagesHandler handler)
{
    m_impl->setMessagesHandler(std::move(handler));
}

void Mailbox::send(const std::string& accountId, const std::string& content, SuccessCallback onSuccess,
                   FailureCallback onFailure)
{
    m_impl->send(accountId, content, std::move(onSuccess), std::move(onFailure));
}

void Mailbox::erase(const std::string& messageId, SuccessCallback onSuccess, FailureCallback onFailure)
{
    m_impl->erase(messageId, std::move(onSuccess), std::move(onFailure));
}

const std::vector<Message>& Mailbox::getMessages() const
{
    return m_impl->messages();
}

void Mailbox::synchronize()
{
    m_impl->synchronize();
}

void Mailbox::startMonitoring()
{
    m_impl->startMonitoring();
}

void Mailbox::stopMonitoring()
{
    m_impl->stopMonitoring();
}

Mailbox::ErrorCode Mailbox::toErrorCode(int32_t messagingCode)
{
    switch (messagingCode)
    {
    case 0:
    case 1:
        return InvalidRequest;
    case 2:
        return PermissionDenied;
    case 3:
    case 4:
        return RequestFailed;
    default:
        return OtherError;
    }
}

void Mailbox::relaySendFailure(FailureCallback*, ErrorCode) {}
void Mailbox::relayEraseSuccess(SuccessCallback*) {}
void Mailbox::relayStateChange(StateHandler*, StateType) {}
void Mailbox::relaySendSuccess(SuccessCallback*) {}
void Mailbox::relayMessages(MessagesHandler*, const std::vector<Message>&) {}
void Mailbox::relayEraseFailure(FailureCallback*, ErrorCode) {}

} // namespace hxn
