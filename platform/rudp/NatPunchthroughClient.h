#pragma once
// NAT punch-through, client side. OpenNAT asks a facilitator (a server both ends are connected to) for a
// target by GUID; the facilitator tells both ends each other's address (66), each sends unconnected probes to
// the other, and the first probe or probe reply that arrives completes the attempt. Outcomes reach the user:
//   69 [GUID]  the target is not connected to the facilitator      71 [GUID]  the facilitator lost the target
//   73 [bit]   no probe came back within kPunchTimeoutMs (bit 1: this end started it)
//   74 [byte]  the punch worked; the sender is the other end (byte 1: this end started it)
// Answers are checked against what was asked: a facilitator message for a GUID this end never asked for, or
// from a system this end did not connect to itself, is dropped with one line.
#include "platform/rudp/RakPeerInterface.h"

#include <vector>

namespace RakNet
{
constexpr uint32_t kPunchTimeoutMs = 5000;
constexpr uint32_t kProbeIntervalMs = 200;
// After the ID: the other end's GUID (8), its address (4 raw + 2), who started (1).
constexpr uint32_t kConnectAtTimeBytes = 1 + 8 + 6 + 1;

class NatPunchthroughClient : public PluginInterface
{
public:
    bool OpenNAT(RakNetGUID target, const SystemAddress& facilitator);

    void Update() override;
    PluginReceiveResult OnReceive(Packet* packet) override;
    bool OnUnconnectedMessage(const unsigned char* data, uint32_t length, const SystemAddress& sender) override;
    void OnNewConnection(const SystemAddress& address, RakNetGUID guid, bool incoming) override;
    void OnClosedConnection(const SystemAddress& address, RakNetGUID guid) override;

private:
    struct Request
    {
        RakNetGUID target;
        SystemAddress facilitator;
        Time start = 0;
    };
    struct Attempt
    {
        RakNetGUID other;
        SystemAddress address;
        bool initiator = false;
        Time start = 0;
        Time lastProbe = 0;
    };
    bool IsFacilitator(const SystemAddress& address) const;
    void SendProbe(Attempt& attempt, unsigned char id);
    void Finish(size_t attemptIndex, bool succeeded);

    std::vector<Request> m_Requests;
    std::vector<Attempt> m_Attempts;
    // Systems this end connected to: only they may introduce it to another end.
    std::vector<SystemAddress> m_Facilitators;
};
} // namespace RakNet
