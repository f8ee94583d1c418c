#pragma once
// The client of a real-time flow: creates or joins a flow held by the flow router, learns its host and a
// session id from the router's HTTP service, holds a TCP connection that carries framed control messages
// and the application's data, keeps it alive with pings and follows the router to another host. Every
// result, state change and received message reaches the caller on the default event processor; one
// instance serves one connection attempt.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hxn
{

class IdentitySessionBase;

class Flow
{
public:
    struct Response
    {
        std::string message;
        int code = 0;
    };

    enum ErrorCode : int
    {
        Ok = 0,
        NotFound = 1,
        AlreadyConnecting = 2,
        InstanceUsed = 3,
        Forbidden = 4,
        JoinRejected = 5,
        ConnectionError = 6,
        UnknownError = 7
    };

    struct Participant
    {
        std::string accountId;
        int status = 0; // 0 as listed by the router, 2 joined, 3 left
    };

    enum ConnectionStateType : int
    {
        NotConnected = 0,
        Connecting = 1,
        Connected = 2,
        Disconnected = 3
    };

    using StateHandler = std::function<void(ConnectionStateType)>;
    using DataHandler = std::function<void(const std::vector<uint8_t>&)>;
    using ParticipantHandler = std::function<void(const Participant&)>;
    using ResponseCallback = std::function<void(const Response&)>;
    using CreateCallback = std::function<void(const Response&, const std::string& flowId)>;

    class Impl;

    // Throws hxn::Exception "Flow: Identity is null." without a session.
    explicit Flow(std::shared_ptr<IdentitySessionBase> session);
    // Returns at once; nothing reaches a handler or callback afterwards.
    virtual ~Flow();
    Flow(const Flow&) = delete;
    Flow& operator=(const Flow&) = delete;

    // Hooks of a script binding; nothing here calls them.
    virtual void invokeResponseCallback(void* callback, const Response& response);
    virtual void invokeConnectionStateCallback(void* callback, ConnectionStateType state);
    virtual void invokeCreateCallback(void* callback, const Response& response, const std::string& flowId);
    virtual void invokeDataCallback(void* callback, const std::vector<uint8_t>& data);
    virtual void invokeParticipantCallback(void* callback, const Participant& participant);
    virtual void invokeBoolCallback(void* callback, bool value);

    void setConnectionStateHandler(const StateHandler& handler);
    void setDataHandler(const DataHandler& handler);
    void setParticipantHandler(const ParticipantHandler& handler);

    void create(const std::vector<std::string>& participants, long ttlSeconds,
                const CreateCallback& callback);
    void join(const std::string& flowId, const ResponseCallback& callback);
    // Restricts the delivery of this client's data to the listed participants.
    void setRecipients(const std::vector<std::string>& accountIds);
    void clearRecipients();
    void send(const std::vector<uint8_t>& data);

    std::string getFlowId() const;
    // Without the session's own account.
    std::vector<Participant> getParticipants() const;
    ConnectionStateType getConnectionState() const;

    // Settings of the connection; the defaults are the service's. Tests lower them.
    struct Limits
    {
        uint32_t dataFrameBytes = 16u * 1024 * 1024;
        uint32_t controlFrameBytes = 64u * 1024;
    };
    void setLimits(const Limits& limits);

private:
    Impl* m_impl;
};

} // namespace hxn
