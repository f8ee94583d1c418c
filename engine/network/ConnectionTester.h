#pragma once
// ConnectionTester: tells a player what kind of NAT it is behind and whether its public address can be
// reached, with a peer of its own talking to a connection tester server. Phase 1 asks the NAT type (the
// library's NAT type detection); the reachability phase asks the tester to connect back to the main peer's
// bound port, which either arrives at the main peer (reachable) or is answered by 254.
//
// Status: -1 not known yet, -2 error or no answer, 2 reachable (or no NAT), 3 not reachable, 5 port-restricted
// cone, 6 symmetric, 7 full cone, 8 address-restricted cone.
#include <cstdint>
#include <string>

#include "platform/rudp/NatPunchthroughClient.h"
#include "platform/rudp/NatTypeDetectionClient.h"
#include "platform/rudp/RakPeerInterface.h"

class NetworkManager;

class ConnectionTester
{
public:
    enum : int32_t
    {
        kNoTest = 0,
        kNatTypePhase = 1,
        kReachabilityPhase = 2,
    };
    enum : unsigned char
    {
        kIDConnectionTestRequest = 253,
        kIDConnectionTestFailed = 254,
    };
    static constexpr int64_t kTimeoutSeconds = 60;

    ConnectionTester(NetworkManager& manager, const RakNet::SystemAddress& tester);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    // Starts a test in the given phase: the tester's peer bound to any port and connecting to the tester.
    // `startSeconds` is seconds since the epoch. False (status -2) when the peer cannot start or connect.
    bool Start(int32_t phase, int64_t startSeconds);
    // Handles the tester peer's packets; answers the status. `nowSeconds` is seconds since the epoch.
    int32_t Update(int64_t nowSeconds);
    void SendTestRequest();
    // The tester connected back to the main peer: the public address is reachable.
    void ReachedBack();

    int32_t GetStatus() const { return m_Status; }
    int32_t GetPhase() const { return m_Phase; }
    const RakNet::SystemAddress& GetTesterAddress() const { return m_TesterAddress; }
    RakNet::RakPeerInterface* GetPeer() const { return m_Peer; }

private:
    void Finish(int32_t status);
    void ShutDownPeer();

    NetworkManager& m_Manager;
    int32_t m_Status = -1;
    int32_t m_Phase = kNoTest;
    RakNet::RakPeerInterface* m_Peer = nullptr;
    RakNet::NatPunchthroughClient m_NatPunchthrough;
    RakNet::NatTypeDetectionClient* m_NatTypeDetection = nullptr;
    RakNet::SystemAddress m_TesterAddress;
    int64_t m_StartTime = 0;
};

// When the address has no IPv4 part yet, resolves the host name to its first IPv4 address (the port is kept);
// reports `errorText` as an error when that fails. The alternate host is not used.
void ResolveAddressOnce(RakNet::SystemAddress& address, const std::string& host, const std::string& alternateHost,
                        const char* errorText);
