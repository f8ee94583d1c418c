/*
 * Runs one connection to a flow as a state machine: find or create the flow through the router,
 * connect, shake hands, exchange frames, and move to another router address on request. Flow is a
 * thin front that owns nothing but a pointer to Impl. Blocking connects run on the worker, whose
 * results, like the transport's state changes and data, are posted to the default event processor,
 * so the state is advanced there. Application callbacks may destroy the Flow while Impl code is
 * still on the stack; Scope and deleteRequested delay the teardown until that code has returned.
 */
#include "Nimbrel/source/flow/Flow.h"

#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Nimbrel/source/core/TaskDispatcher.h"
#include "Nimbrel/source/core/Timer.h"
#include "Nimbrel/source/flow/FlowImpl.h"

#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/Uptime.h"

namespace hxn
{

namespace
{

constexpr const char* kTag = "FLOW";

} // namespace

// Only the check timer starts here; the ping timer waits for an accepted handshake. Each posted
// closure and timer callback opens a Scope first, which keeps this object alive until the callback
// ends.
Flow::Impl::Impl(std::shared_ptr<IdentitySessionBase> sessionIn)
    : lang::event::Event<void(const std::function<void()>&)>(lang::event::EventBase::nextId(), "hxn::Flow"),
      session(std::move(sessionIn)), pingTimer(new Timer()), checkTimer(new Timer()),
      transport(new flow::NetClient()), worker(new TaskDispatcher(true, false))
{
    listenerLink = lang::event::EventProcessor::getDefault().listen(
        static_cast<const lang::event::Event<void(const std::function<void()>&)>&>(*this),
        std::function<void(const std::function<void()>&)>(
            [this](const std::function<void()>& closure)
            {
                Scope scope(*this);
                closure();
            }));
    pingTimer->setCallback(
        [this]
        {
            Scope scope(*this);
            sendPing();
            if (!deleteRequested)
                pingTimer->start(kPingIntervalSeconds);
        });
    checkTimer->setCallback(
        [this]
        {
            Scope scope(*this);
            checkConnection();
            // checkConnection can run the application's callback, which may destroy the Flow;
            // rearming then would restart a timer that deleteLater has just stopped.
            if (!deleteRequested)
                checkTimer->start(kCheckIntervalSeconds);
        });
    checkTimer->start(kCheckIntervalSeconds);
}

Flow::Impl::~Impl()
{
    // The worker goes first: a router call or a connect still running uses the transport and the fields.
    worker = nullptr;
    transport.reset();
}

// Only the outermost Scope tears down, so a nested one cannot delete the object under its caller.
// The Impl may be gone afterwards, so a Scope has to be the last thing in its function to touch
// it.
Flow::Impl::Scope::~Scope()
{
    if (--impl.dispatchDepth == 0 && impl.deleteRequested)
        impl.finishTeardown();
}

Flow::ConnectionStateType Flow::Impl::publicState(int state) noexcept
{
    // Indexed by distance from Requesting, so the entries must follow the numbering of the
    // internal states up to Closed. A state added in that range needs an entry at the same place.
    static constexpr ConnectionStateType kPublic[] = {Connecting,   Connecting,   Connected,
                                                      Disconnected, Disconnected, Disconnected};
    return state >= Requesting && state <= Closed ? kPublic[state - Requesting] : NotConnected;
}

// The closure runs later, inside the listener set up by the constructor. Dropping listenerLink is
// therefore what keeps closures still queued from running during teardown.
void Flow::Impl::post(std::function<void()> closure)
{
    lang::event::EventProcessor::getDefault().enqueue(
        0, 0.0f, static_cast<const lang::event::Event<void(const std::function<void()>&)>&>(*this), closure);
}

// Expects a state other than Ready, which create and join test first.
Flow::Response Flow::Impl::instanceInUse(int state)
{
    if (state >= Requesting && state <= Established)
        return {"This instance is currently connecting or already connected to a flow.", AlreadyConnecting};
    if (state == Failed)
        return {
            "This instance has already been used in a connection attempt and cannot be used again. Create a "
            "new instance to connect to another flow.",
            InstanceUsed};
    return {"This instance has already been used to connect to a flow. A new Flow instance is needed to "
            "continue.",
            InstanceUsed};
}

// The handler hears only about changes of the public state, so a step between two internal states
// with the same public value is silent. The value is captured when the change happens, so the
// handler gets that one even if the state has moved on since.
void Flow::Impl::setConnectionState(int newState, bool notify)
{
    if (newState == state)
        return;
    const ConnectionStateType before = publicState(state);
    state = newState;
    if (state == Closed)
        pendingFrames.clear(); // nothing will send them any more
    const ConnectionStateType after = publicState(state);
    if (before != after && notify && stateHandler)
        post(
            [this, after]
            {
                // Looked up again at run time, since the handler may have been replaced or cleared
                // meanwhile. The local copy keeps the function alive if it replaces itself.
                if (StateHandler handler = stateHandler)
                    handler(after);
            });
}

// Emptying pendingCallback before the call makes the result go out at most once. The callback runs
// directly and may destroy the Flow, so callers do this as their last step.
void Flow::Impl::reportConnectionResult(int code, const std::string& message)
{
    if (!pendingCallback)
        return;
    ResponseCallback callback = std::move(pendingCallback);
    pendingCallback = nullptr;
    callback(Response{message, code});
}

void Flow::Impl::create(const std::vector<std::string>& participantIds, long ttlSeconds,
                        const CreateCallback& callback)
{
    if (state != Ready)
    {
        if (callback)
        {
            Response inUse = instanceInUse(state);
            inUse.message = "Flow creation failed. " + inUse.message;
            // Posted even though the answer is known already, so the callback does not run inside
            // create.
            post([callback, inUse] { callback(inUse, std::string()); });
        }
        return;
    }
    setConnectionState(Requesting, true);
    createOnRouter(participantIds, ttlSeconds, callback);
}

void Flow::Impl::join(const std::string& id, const ResponseCallback& callback)
{
    if (state != Ready)
    {
        if (callback)
        {
            Response inUse = instanceInUse(state);
            inUse.message = "Failed to join flow with ID: " + id + ". " + inUse.message;
            post([callback, inUse] { callback(inUse); });
        }
        return;
    }
    // This refusal leaves the state at Ready, so the same instance can still join with a proper
    // id.
    if (id.empty())
    {
        if (callback)
            post(
                [callback] {
                    callback(Response{"Attempt to join flow without specifying a flow Id.", NotFound});
                });
        return;
    }
    setConnectionState(Requesting, true);
    joinFlow(id, callback);
}

// Runs the steps in sequence, each started by the success of the one before. A failure of the
// first two goes straight to the callback; after that sendHandshake keeps it until the router
// answers or the check timer gives up.
void Flow::Impl::joinFlow(const std::string& id, const ResponseCallback& callback)
{
    fetchFlowInfo(
        id,
        [this, callback](const Response& info)
        {
            if (info.code != Ok)
            {
                if (callback)
                    callback(info);
                return;
            }
            connect(
                [this, callback](const Response& connected)
                {
                    if (connected.code != Ok)
                    {
                        if (callback)
                            callback(Response{"Connection error: " + connected.message, connected.code});
                        return;
                    }
                    sendHandshake(callback);
                });
        });
}

// The transport's connect returns its result only when it is done, so it runs on the worker. The
// lambdas do nothing but post, with the bytes copied into the closure, and leave the fields to the
// event processor.
void Flow::Impl::connect(const ResponseCallback& callback)
{
    worker->dispatch(
        [this, callback]
        {
            auto onState = [this](flow::NetClient::ConnectionState s)
            { post([this, s] { handleTransportState(s); }); };
            auto onData = [this](const std::vector<uint8_t>& bytes)
            { post([this, bytes] { onDataReceived(bytes); }); };
            const flow::NetClient::ConnectResult result =
                transport->connect(host, port, kConnectTimeoutMs, onState, onData);
            post(
                [this, callback, result]
                {
                    if (result.result == 1)
                    {
                        // Set directly so that no notification goes out: in a switchover the state
                        // is still Established here, and the application is not told of the step
                        // back. The timestamp starts the handshake deadline.
                        if (state != Handshaking)
                            state = Handshaking;
                        tcpConnectedMs = lang::uptimeMillis();
                    }
                    else
                    {
                        setConnectionState(Failed, true);
                    }
                    if (callback)
                        callback(Response{result.message, result.result == 1 ? Ok : ConnectionError});
                });
        });
}

void Flow::Impl::handleTransportState(flow::NetClient::ConnectionState transportState)
{
    if (transportState == flow::NetClient::Disconnected)
    {
        // During a switchover the drop of the old connection is the signal to connect to the new
        // address, not the end of the flow.
        if (switching)
        {
            pingTimer->stop();
            LANG_LOG(kTag, 3, "Switching over...");
            performTCPSwitchover();
        }
        else if (state != Reserved && state != Closed)
        {
            pingTimer->stop();
            setConnectionState(Closed, true);
        }
    }
    else if (transportState == flow::NetClient::Connected)
    {
        if (state != Handshaking && state != Established)
            state = Handshaking;
    }
}

void Flow::Impl::sendHandshake(const ResponseCallback& callback)
{
    // Stored before sending because the answer is reported through it. The frame is not cacheable:
    // held back during a switchover, it would wait in a queue that only its own answer flushes.
    pendingCallback = callback;
    sendFrame(flow::handshakeFrame(sessionId), false);
}

void Flow::Impl::sendFrame(std::vector<uint8_t> frame, bool cacheable)
{
    if (cacheable && state == Closed)
        return; // a closed flow never sends again; held frames would only pile up
    // A non-empty queue also holds back new frames, so they cannot overtake older ones. Pings,
    // handshakes and switchover answers are not cacheable and go out at once.
    if (cacheable && (!pendingFrames.empty() || switching))
        pendingFrames.push_back(std::move(frame));
    else
        transport->send(frame);
}

void Flow::Impl::sendPing()
{
    sendFrame(flow::pingFrame(), false);
    lastPingSentMs = lang::uptimeMillis();
}

void Flow::Impl::sendResponse()
{
    sendFrame(flow::switchoverAckFrame(), false);
}

// Translates account ids into positions in the participant list. With participants A, B, C the ids
// C, X, A give 2, 0: the unknown X is skipped and the order given is kept.
void Flow::Impl::setRecipients(const std::vector<std::string>& accountIds)
{
    std::vector<int32_t> positions;
    for (const std::string& id : accountIds)
        for (size_t i = 0; i < participants.size(); ++i)
            if (participants[i].accountId == id)
            {
                positions.push_back(int32_t(i));
                break;
            }
    std::vector<uint8_t> frame = flow::setRecipientsFrame(positions);
    if (!frame.empty())
        sendFrame(std::move(frame), true);
}

void Flow::Impl::startPinging()
{
    // Both times restart at now; otherwise a pong from before a switchover could make the new
    // connection look dead at the next check.
    lastPingSentMs = lastPongMs = lang::uptimeMillis();
    if (!pingTimer->isRunning())
    {
        sendPing();
        pingTimer->start(kPingIntervalSeconds);
    }
}

void Flow::Impl::flushPendingFrames()
{
    while (!pendingFrames.empty())
    {
        // Sent past sendFrame, which would append the frame to the queue again while the queue is
        // not empty.
        transport->send(pendingFrames.front());
        pendingFrames.pop_front();
    }
}

void Flow::Impl::onDataReceived(const std::vector<uint8_t>& bytes)
{
    const flow::FrameSplitter::Outcome outcome =
        splitter.feed(bytes.data(), bytes.size(),
                      [this](uint8_t type, const uint8_t* payload, size_t size)
                      {
                          parseReceivedPayload(type, payload, size);
                          // A frame may run a callback that destroys the Flow; returning false
                          // stops the splitter from handing over the rest of the chunk.
                          return !deleteRequested;
                      });
    if (outcome == flow::FrameSplitter::Outcome::Oversize && !deleteRequested)
        onOversizeFrame();
}

void Flow::Impl::onOversizeFrame()
{
    if (state != Handshaking && state != Established)
        return;
    LANG_LOG(kTag, 1, "A frame of type %u announces %u bytes, over the limit of %u: closing the connection.",
             unsigned(splitter.pendingType()), unsigned(splitter.pendingLength()),
             unsigned(splitter.limits().limitFor(splitter.pendingType())));
    transport->disconnect();
    pingTimer->stop();
    if (state == Handshaking && !switching)
    {
        setConnectionState(Failed, true);
        reportConnectionResult(UnknownError, "The router sent a frame over the size limit.");
    }
    else
    {
        setConnectionState(Closed, true);
    }
}

// Frames that do not fit the current state are dropped silently, such as a handshake answer
// arriving after Handshaking has ended.
void Flow::Impl::parseReceivedPayload(uint8_t type, const uint8_t* payload, size_t size)
{
    switch (type)
    {
    case flow::Data:
        if (state == Established && dataHandler)
        {
            std::vector<uint8_t> copy(payload, payload + size);
            post(
                [this, copy]
                {
                    if (DataHandler handler = dataHandler)
                        handler(copy);
                });
        }
        break;
    case flow::Switchover:
        if (state == Established)
            onSwitchover(payload, size);
        break;
    case flow::Response:
    {
        const flow::ResponseFields answer = flow::decodeResponse(payload, size);
        if (answer.requestType == flow::Ping && state == Established)
            lastPongMs = lang::uptimeMillis();
        else if (answer.requestType == flow::Handshake && state == Handshaking)
            onHandshakeAnswer(answer);
        break;
    }
    case flow::LeftFlowNotification:
    case flow::JoinFlowNotification:
        if (state == Established)
            onNotification(type, payload, size);
        break;
    default:
        break;
    }
}

void Flow::Impl::onHandshakeAnswer(const flow::ResponseFields& answer)
{
    // A payload without a code of the enumeration is no acceptance, whatever its bytes.
    if (!answer.hasCode || answer.code != 0)
    {
        // Code 3 becomes JoinRejected; any other refusal, or an answer without a code, becomes
        // UnknownError.
        reportConnectionResult(answer.hasCode && answer.code == 3 ? JoinRejected : UnknownError,
                               "The server handshake failed: (" + std::to_string(answer.code) + ") " +
                                   answer.message);
        return;
    }
    // switching is read here before it is cleared, so the application hears of a first connect but
    // not of a completed switchover. Held frames leave before the callback runs, so what the
    // callback sends comes after them.
    setConnectionState(Established, !switching);
    switching = false;
    startPinging();
    flushPendingFrames();
    reportConnectionResult(Ok, std::string());
}

void Flow::Impl::onNotification(uint8_t type, const uint8_t* payload, size_t size)
{
    const flow::NotificationFields notification = flow::decodeNotification(type, payload, size);
    // The index comes from the network. With three participants only 0 to 2 pass, and the sign is
    // tested before the cast to an unsigned type.
    if (notification.index < 0 || size_t(notification.index) >= participants.size())
    {
        LANG_LOG(kTag, 2, "%s notification for position %d, outside the %zu participants: ignored.",
                 type == flow::JoinFlowNotification ? "Join" : "Leave", int(notification.index),
                 participants.size());
        return;
    }
    Participant& participant = participants[size_t(notification.index)];
    participant.status = type == flow::JoinFlowNotification ? 2 : 3;
    const Participant copy = participant;
    // A notification about the own account updates the status above but is not reported.
    if (participantHandler && copy.accountId != session->getAccountId())
    {
        ParticipantHandler handler = participantHandler;
        handler(copy);
    }
}

void Flow::Impl::onSwitchover(const uint8_t* payload, size_t size)
{
    // From here until the new handshake is accepted, cacheable frames are held. host and port now
    // name the new router, and connect reads them once the old connection has dropped.
    switching = true;
    switchoverStartMs = lang::uptimeMillis();
    const flow::RouterAddress address =
        flow::parseRouterAddress(flow::decodeSwitchoverAddress(payload, size));
    host = address.host;
    port = address.port;
    if (!host.empty() && port != 0)
    {
        sendResponse();
        return;
    }
    transport->disconnect();
    setConnectionState(Closed, true);
    pingTimer->stop();
}

// Goes through the same connect and handshake as a join, but a failure closes the flow, as no
// application callback is waiting.
void Flow::Impl::performTCPSwitchover()
{
    connect(
        [this](const Response& connected)
        {
            if (connected.code != Ok)
            {
                setConnectionState(Closed, true);
                return;
            }
            sendHandshake(
                [this](const Response& handshake)
                {
                    if (handshake.code != Ok)
                    {
                        transport->disconnect();
                        setConnectionState(Closed, true);
                    }
                    else if (state != Established)
                    {
                        state = Established;
                    }
                });
        });
}

// Only a first handshake that times out has a caller to inform, so it ends as Failed with a
// report. A lost established connection or switchover ends as Closed.
void Flow::Impl::checkConnection()
{
    if ((state != Handshaking && state != Established) || isConnectionAlive())
        return;
    transport->disconnect();
    if (state == Established)
    {
        pingTimer->stop();
        setConnectionState(Closed, true);
    }
    else if (switching)
    {
        setConnectionState(Closed, true);
    }
    else
    {
        setConnectionState(Failed, true);
        reportConnectionResult(ConnectionError, "Response to handshake was never received.");
    }
}

// One deadline applies per phase: handshake, then switchover, then pings. In the last, both the
// latest ping sent and the latest pong must be younger than kPongLimitMs; an age equal to the
// limit counts as dead. Before the first ping the connection counts as alive.
bool Flow::Impl::isConnectionAlive() const
{
    const int64_t now = lang::uptimeMillis();
    if (state == Handshaking)
        return now < tcpConnectedMs + kHandshakeLimitMs;
    if (switching)
        return now < switchoverStartMs + kSwitchoverLimitMs;
    if (lastPingSentMs == 0)
        return true;
    if (now >= lastPingSentMs + kPongLimitMs)
        return false;
    return now < lastPongMs + kPongLimitMs;
}

// Cuts the timers, queued closures, transport events and handlers off first, so nothing new
// reaches the application. Inside a Scope the deletion is left to the outermost one; otherwise the
// object may be gone on return.
void Flow::Impl::deleteLater()
{
    pingTimer->stop();
    checkTimer->stop();
    listenerLink = nullptr;
    transport->detachFromEvents();
    stateHandler = nullptr;
    dataHandler = nullptr;
    participantHandler = nullptr;
    pendingCallback = nullptr;
    deleteRequested = true;
    if (dispatchDepth == 0)
        finishTeardown();
}

// Deletes the object here or hands it to a detached task, so no member may be touched after this
// call.
void Flow::Impl::finishTeardown()
{
    // The timers' listeners belong to the game thread; the rest may go on another.
    pingTimer.reset();
    checkTimer.reset();
    if (state == Requesting || state == Established)
        TaskDispatcher::runDetached([this] { delete this; });
    else
        delete this;
}

Flow::Flow(std::shared_ptr<IdentitySessionBase> session)
{
    if (!session)
        throw Exception("Flow: Identity is null.");
    m_impl = new Impl(std::move(session));
}

Flow::~Flow()
{
    // The Impl is not deleted directly, because this destructor may be running inside one of its
    // callbacks.
    m_impl->deleteLater();
}

void Flow::invokeResponseCallback(void*, const Response&) {}

void Flow::invokeConnectionStateCallback(void*, ConnectionStateType) {}

void Flow::invokeCreateCallback(void*, const Response&, const std::string&) {}

void Flow::invokeDataCallback(void*, const std::vector<uint8_t>&) {}

void Flow::invokeParticipantCallback(void*, const Participant&) {}

void Flow::invokeBoolCallback(void*, bool) {}

void Flow::setConnectionStateHandler(const StateHandler& handler)
{
    m_impl->stateHandler = handler;
}

void Flow::setDataHandler(const DataHandler& handler)
{
    m_impl->dataHandler = handler;
}

void Flow::setParticipantHandler(const ParticipantHandler& handler)
{
    m_impl->participantHandler = handler;
}

void Flow::create(const std::vector<std::string>& participants, long ttlSeconds,
                  const CreateCallback& callback)
{
    m_impl->create(participants, ttlSeconds, callback);
}

void Flow::join(const std::string& flowId, const ResponseCallback& callback)
{
    m_impl->join(flowId, callback);
}

void Flow::setRecipients(const std::vector<std::string>& accountIds)
{
    m_impl->setRecipients(accountIds);
}

void Flow::clearRecipients()
{
    m_impl->setRecipients({});
}

void Flow::send(const std::vector<uint8_t>& data)
{
    // Cacheable, so data sent during a switchover is held and data sent after Closed is dropped.
    m_impl->sendFrame(flow::buildFrame(flow::Data, data), true);
}

std::string Flow::getFlowId() const
{
    return m_impl->flowId;
}

std::vector<Flow::Participant> Flow::getParticipants() const
{
    const std::string own = m_impl->session->getAccountId();
    std::vector<Participant> others;
    for (const Participant& p : m_impl->participants)
        if (p.accountId != own)
            others.push_back(p);
    return others;
}

Flow::ConnectionStateType Flow::getConnectionState() const
{
    // Gives the reduced public value, the same one the state handler receives.
    return Impl::publicState(m_impl->state);
}

void Flow::setLimits(const Limits& limits)
{
    // The limits go to the splitter, which applies them to received frames; exceeding one leads to
    // onOversizeFrame.
    m_impl->splitter.setLimits(flow::FrameLimits{limits.dataFrameBytes, limits.controlFrameBytes});
}

} // namespace hxn
