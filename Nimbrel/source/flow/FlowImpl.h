#pragma once
// The inside of hxn::Flow, shared by the client (Flow.cpp) and its router calls (FlowRouterCalls.cpp).
#include "Nimbrel/source/flow/Flow.h"
#include "Nimbrel/source/flow/FlowProtocol.h"
#include "Nimbrel/source/flow/NetClient.h"

#include "Vortel/modules/lang/Event.h"
#include "Vortel/modules/lang/Link.h"
#include "Vortel/modules/lang/Object.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hxn
{

class Exception;
class TaskDispatcher;
class Timer;

class Flow::Impl : public lang::event::Event<void(const std::function<void()>&)>
{
public:
    enum ConnectionState : int
    {
        Ready = 1,
        Requesting = 2,
        Handshaking = 3,
        Established = 4,
        Failed = 5,
        Reserved = 6,
        Closed = 7
    };

    // The limits of the connection's checks, in milliseconds, and the ping interval in seconds.
    static constexpr int64_t kHandshakeLimitMs = 5000;
    static constexpr int64_t kSwitchoverLimitMs = 8000;
    static constexpr int64_t kPongLimitMs = 10000;
    static constexpr int kConnectTimeoutMs = 10000;
    static constexpr int kPingIntervalSeconds = 5;
    static constexpr int kCheckIntervalSeconds = 1;

    explicit Impl(std::shared_ptr<IdentitySessionBase> session);
    ~Impl();

    static ConnectionStateType publicState(int state) noexcept;

    void create(const std::vector<std::string>& participants, long ttlSeconds,
                const CreateCallback& callback);
    void join(const std::string& flowId, const ResponseCallback& callback);
    void joinFlow(const std::string& flowId, const ResponseCallback& callback);
    // The router's HTTP calls (FlowRouterCalls.cpp).
    void createOnRouter(const std::vector<std::string>& participants, long ttlSeconds,
                        const CreateCallback& callback);
    void fetchFlowInfo(const std::string& flowId, const ResponseCallback& callback);
    void getSessionId(const std::string& flowId, const ResponseCallback& callback);
    void connect(const ResponseCallback& callback);
    void sendHandshake(const ResponseCallback& callback);
    void sendFrame(std::vector<uint8_t> frame, bool cacheable);
    void sendPing();
    void sendResponse();
    void setRecipients(const std::vector<std::string>& accountIds);
    void setConnectionState(int newState, bool notify);
    void reportConnectionResult(int code, const std::string& message);
    void onDataReceived(const std::vector<uint8_t>& bytes);
    void parseReceivedPayload(uint8_t type, const uint8_t* payload, size_t size);
    void startPinging();
    void flushPendingFrames();
    void checkConnection();
    bool isConnectionAlive() const;
    void performTCPSwitchover();
    void deleteLater();

    // Runs the closure on the game thread at the next pump, unless the instance is deleted first.
    void post(std::function<void()> closure);
    // The instance-in-use answer of a state other than 1.
    static Response instanceInUse(int state);
    // The response to a failed router call, by the exception's code.
    static Response routerFailure(const std::exception& failure);

    // A stretch of event-processor work: a deletion asked for inside it waits until it ends.
    struct Scope
    {
        explicit Scope(Impl& impl) : impl(impl) { ++impl.dispatchDepth; }
        ~Scope();
        Impl& impl;
    };

    std::shared_ptr<IdentitySessionBase> session;
    StateHandler stateHandler;
    DataHandler dataHandler;
    ParticipantHandler participantHandler;
    ResponseCallback pendingCallback;
    flow::FrameSplitter splitter; // the received bytes and the header of the frame being received
    std::vector<Participant> participants;
    std::string flowId;
    std::string sessionId;
    std::string host;
    uint16_t port = 0;
    int state = Ready;
    bool switching = false;
    int32_t ttl = 0;
    std::unique_ptr<Timer> pingTimer;
    std::unique_ptr<Timer> checkTimer;
    std::unique_ptr<flow::NetClient> transport;
    lang::Ptr<lang::event::Link> listenerLink;
    std::deque<std::vector<uint8_t>> pendingFrames;
    int64_t lastPingSentMs = 0;
    int64_t lastPongMs = 0;
    int64_t tcpConnectedMs = 0;
    int64_t switchoverStartMs = 0;
    lang::Ptr<TaskDispatcher> worker;
    int dispatchDepth = 0;
    bool deleteRequested = false;

private:
    void finishTeardown();
    void handleTransportState(flow::NetClient::ConnectionState transportState);
    void onSwitchover(const uint8_t* payload, size_t size);
    void onHandshakeAnswer(const flow::ResponseFields& answer);
    void onNotification(uint8_t type, const uint8_t* payload, size_t size);
    void onOversizeFrame();
};

} // namespace hxn
