#pragma once
// Asks a connection tester what kind of NAT this peer is behind: an unconnected 107 to the tester, answered
// by 108 with byte 1 the type (0 none, 1 full cone, 2 address-restricted, 3 port-restricted, 4 symmetric),
// which reaches the user as a message from the tester. Answers from a system not asked are dropped.
#include "platform/rudp/RakPeerInterface.h"

#include <vector>

namespace RakNet
{
class NatTypeDetectionClient : public PluginInterface
{
public:
    bool DetectNATType(const SystemAddress& tester);
    bool OnUnconnectedMessage(const unsigned char* data, uint32_t length, const SystemAddress& sender) override;

private:
    std::vector<SystemAddress> m_Asked;
};
} // namespace RakNet
