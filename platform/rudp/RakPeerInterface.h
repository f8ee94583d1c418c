#pragma once
// The peer of the reliable-UDP library: one ENet host that both accepts and initiates connections, with a
// handshake of our own on top (password and GUID; the acceptor tells the initiator the address it sees), the
// library's message numbers for the outcome, remote procedure calls by name, unconnected datagrams (pings and
// the plug-ins' probes) and plug-ins that see every message first.
//
// Nothing runs behind the caller's back: ENet is serviced inside Receive, which the owner calls once a frame
// on its own thread, so the order of events depends only on the datagrams that arrived.
#include "platform/rudp/BitStream.h"
#include "platform/rudp/MessageIdentifiers.h"
#include "platform/rudp/RakNetTypes.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace RakNet
{
class RakPeerInterface;

enum PluginReceiveResult
{
    RR_CONTINUE_PROCESSING, // hand the message on (to the next plug-in, then the user)
    RR_STOP_PROCESSING_AND_DEALLOCATE,
};

// A plug-in attached to a peer: updated at every Receive, offered every connected message before the user
// and every unconnected datagram the peer itself does not know.
class PluginInterface
{
public:
    virtual ~PluginInterface() = default;
    virtual void OnAttach(RakPeerInterface* peer) { m_Peer = peer; }
    virtual void OnDetach() { m_Peer = nullptr; }
    virtual void Update() {}
    virtual PluginReceiveResult OnReceive(Packet* /*packet*/) { return RR_CONTINUE_PROCESSING; }
    // `data` starts at the message ID (the magic prefix removed); true when the plug-in took it.
    virtual bool OnUnconnectedMessage(const unsigned char* /*data*/, uint32_t /*length*/, const SystemAddress& /*sender*/)
    {
        return false;
    }
    virtual void OnClosedConnection(const SystemAddress& /*address*/, RakNetGUID /*guid*/) {}
    virtual void OnNewConnection(const SystemAddress& /*address*/, RakNetGUID /*guid*/, bool /*incoming*/) {}

protected:
    RakPeerInterface* m_Peer = nullptr;
};

struct SocketDescriptor
{
    uint16_t port = 0;          // 0: any free port
    std::string hostAddress;    // empty: every local address
    SocketDescriptor() = default;
    SocketDescriptor(uint16_t p, const char* host) : port(p), hostAddress(host ? host : "") {}
};

// A message that arrived without a connection starts with these bytes, then its ID.
constexpr unsigned char kUnconnectedMagic[8] = {0xFF, 0x00, 0x54, 0x52, 0x55, 0x44, 0x50, 0x01};
constexpr uint32_t kUnconnectedMagicBytes = sizeof(kUnconnectedMagic);
// Handshakes that have not completed yet, beyond the connection limit, and how long each may take.
constexpr uint32_t kMaxPendingHandshakes = 32;
constexpr uint32_t kHandshakeTimeoutMs = 5000;
constexpr uint32_t kDefaultTimeoutMs = 10000;
// The largest connected message a peer takes.
constexpr uint32_t kMaximumMessageBytes = 256 * 1024;

class RakPeerInterface
{
public:
    static RakPeerInterface* GetInstance();
    static void DestroyInstance(RakPeerInterface* peer);

    RakPeerInterface();
    ~RakPeerInterface();
    RakPeerInterface(const RakPeerInterface&) = delete;
    RakPeerInterface& operator=(const RakPeerInterface&) = delete;

    // Binds the host; false when already active or the port cannot be bound.
    bool Startup(uint32_t maxConnections, uint32_t threadSleepTimer, const SocketDescriptor* socketDescriptors,
                 uint32_t socketDescriptorCount);
    // Tells every connected system, waits up to blockDurationMs for the notices to leave, then unbinds.
    void Shutdown(uint32_t blockDurationMs, unsigned char orderingChannel = 0, PacketPriority priority = LOW_PRIORITY);
    bool IsActive() const { return m_Host != nullptr; }

    // Starts a connection to a dotted address. The outcome arrives as a message: 14 accepted, 15 no answer in
    // attempts x interval ms, 16 already connected, 18 full, 22 refused, 23 wrong password. False when the
    // peer is not active, the address is not a dotted IPv4 text or an attempt to it is already running.
    bool Connect(const char* host, uint16_t remotePort, const char* passwordData, int passwordDataLength,
                 unsigned connectionSocketIndex = 0, unsigned sendConnectionAttemptCount = 12,
                 unsigned timeBetweenSendConnectionAttemptsMS = 500, Time timeoutTime = 0);
    void CloseConnection(const SystemAddress& target, bool sendDisconnectionNotification, unsigned char orderingChannel = 0,
                         PacketPriority priority = LOW_PRIORITY);
    bool IsConnected(const SystemAddress& address, bool includeInProgress = false, bool includeDisconnecting = false) const;
    void SetTimeoutTime(Time timeMs, const SystemAddress& target);

    void SetMaximumIncomingConnections(uint16_t count) { m_MaxIncoming = count; }
    uint16_t GetMaximumIncomingConnections() const { return m_MaxIncoming; }
    uint32_t GetMaximumNumberOfPeers() const { return m_MaxConnections; }
    uint16_t NumberOfConnections() const;
    // The systems connected now, at most `count`; `count` becomes the number written.
    bool GetConnectionList(SystemAddress* systems, uint16_t* count) const;

    SystemAddress GetInternalID(const SystemAddress& address = UNASSIGNED_SYSTEM_ADDRESS, int index = 0) const;
    // The address the given connected system sees for this peer; for the unassigned address, the one the
    // first acceptor reported.
    SystemAddress GetExternalID(const SystemAddress& target) const;
    RakNetGUID GetMyGUID() const { return m_Guid; }
    RakNetGUID GetGuidFromSystemAddress(const SystemAddress& address) const;
    SystemAddress GetSystemAddressFromGuid(const RakNetGUID& guid) const;

    void SetIncomingPassword(const char* passwordData, int passwordDataLength);
    void GetIncomingPassword(char* passwordData, int* passwordDataLength) const;
    // Security is not offered: messages 21 and 26 never come.
    void DisableSecurity() {}

    // Sends to one system, or with broadcast to every connected one except `target`. Reliable kinds go as
    // ENet reliable packets, the unreliable ones sequenced; everything on channel 0; priorities are ignored.
    bool Send(const BitStream* stream, PacketPriority priority, PacketReliability reliability, char orderingChannel,
              const SystemAddress& target, bool broadcast);
    bool Send(const char* data, int length, PacketPriority priority, PacketReliability reliability, char orderingChannel,
              const SystemAddress& target, bool broadcast);

    // The next message, with remote procedure calls run here and not returned; null when none.
    Packet* Receive();
    // The same, handing remote procedure calls to the caller as ID_RPC messages.
    Packet* ReceiveIgnoreRPC();
    void DeallocatePacket(Packet* packet);

    void RegisterAsRemoteProcedureCall(const char* uniqueID, RPCFunction function);
    void UnregisterAsRemoteProcedureCall(const char* uniqueID);
    // Calls a registered function on the target: [27, time] when a time stamp is given, then [11, name
    // length, name, bit count, bits].
    bool RPC(const char* uniqueID, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
             char orderingChannel, const SystemAddress& target, bool broadcast, const Time* includedTimestamp,
             NetworkID networkID, BitStream* replyFromTarget);
    // The same with a prefix written in front: the prefix byte, then for ID 134 the relay address.
    bool RPC(const char* uniqueID, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
             char orderingChannel, const SystemAddress& target, bool broadcast, const Time* includedTimestamp,
             NetworkID networkID, BitStream* replyFromTarget, unsigned char prefixID, const SystemAddress& prefixAddress);
    // Runs a received RPC message (with or without its time-stamp prefix) from `sender`; an error text, or
    // null when the function ran. The text lives until the next call.
    const char* HandleRPCPacket(const unsigned char* data, uint32_t length, const SystemAddress& sender);

    // An unconnected ping; the answer arrives as ID_PONG (28) followed by the time sent and the other peer's
    // offline ping data.
    bool Ping(const char* host, uint16_t remotePort, bool onlyReplyOnAcceptingConnections);
    void SetOfflinePingResponse(const char* data, uint32_t length);
    // An unconnected datagram: the magic prefix, then `data`.
    bool SendUnconnected(const SystemAddress& target, const unsigned char* data, uint32_t length);

    // A message for the user, as though `sender` had sent it (how plug-ins report their outcomes).
    void QueuePacket(const SystemAddress& sender, RakNetGUID guid, const unsigned char* data, uint32_t length);

    void AttachPlugin(PluginInterface* plugin);
    void DetachPlugin(PluginInterface* plugin);

    // Test hooks: a datagram as though it arrived from `sender`: unconnected ones start with the magic prefix;
    // connected ones are taken as a message of a connection from `sender`, made (pending its handshake) when
    // there is none.
    void InjectDatagram(const SystemAddress& sender, const unsigned char* data, uint32_t length);
    void InjectConnectedMessage(const SystemAddress& sender, const unsigned char* data, uint32_t length);
    // Handshakes waiting for their request, for tests of the bound.
    uint32_t GetPendingHandshakeCount() const;

    // The intercept callback's entry (internal).
    int InterceptDatagram(const unsigned char* data, uint32_t length, const SystemAddress& sender);

private:
    enum class State
    {
        Connecting,    // we initiated; ENet has not connected yet
        AwaitingReply, // we initiated; our request is sent
        Pending,       // they initiated; waiting for their request
        Connected,
        Closing,       // closed or refused by us or them: no further message
    };
    struct Remote
    {
        ENetPeer* peer = nullptr;
        SystemAddress address;
        RakNetGUID guid;
        State state = State::Connecting;
        bool incoming = false;
        std::string password;
        SystemAddress externalID = UNASSIGNED_SYSTEM_ADDRESS;
        Time deadline = 0;
        Time timeoutMs = kDefaultTimeoutMs;
    };

    Packet* ReceiveInternal(bool runRPCs);
    void Service();
    void HandleEnetMessage(Remote& remote, const unsigned char* data, uint32_t length);
    void HandleHandshakeRequest(Remote& remote, const unsigned char* data, uint32_t length);
    void HandleHandshakeReply(Remote& remote, const unsigned char* data, uint32_t length);
    // The handshake is done: the connection's own time-out, the user's message, the plug-ins' notice.
    void MarkConnected(Remote& remote, unsigned char event);
    void HandleUnconnected(const unsigned char* data, uint32_t length, const SystemAddress& sender);
    void Refuse(Remote& remote, unsigned char reason);
    void Drop(Remote& remote);
    void PushPacket(const SystemAddress& sender, RakNetGUID guid, const unsigned char* data, uint32_t length);
    void PushEvent(unsigned char id, const Remote& remote);
    bool SendTo(Remote& remote, const unsigned char* data, uint32_t length, bool reliable);
    Remote* FindByAddress(const SystemAddress& address);
    const Remote* FindByAddress(const SystemAddress& address) const;
    Remote* FindByEnet(ENetPeer* peer);
    void RemoveClosed();
    void ForgetEnetPeer(ENetPeer* peer);

    ENetHost* m_Host = nullptr;
    uint32_t m_MaxConnections = 0;
    uint16_t m_MaxIncoming = 0;
    RakNetGUID m_Guid;
    SystemAddress m_BoundAddress = UNASSIGNED_SYSTEM_ADDRESS;
    SystemAddress m_FirstExternalID = UNASSIGNED_SYSTEM_ADDRESS;
    Time m_DefaultTimeoutMs = kDefaultTimeoutMs;
    std::string m_IncomingPassword;
    std::string m_OfflinePingResponse;
    std::vector<std::unique_ptr<Remote>> m_Remotes;
    std::deque<Packet*> m_Queue;
    std::map<std::string, RPCFunction> m_RPCs;
    std::vector<PluginInterface*> m_Plugins;
    std::string m_RPCError;
    bool m_InService = false;
};
} // namespace RakNet
