#include "engine/network/ConnectionTester.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include "engine/core/utilities/Logging.h"
#include "engine/network/NetworkManager.h"
#include "platform/rudp/MessageIdentifiers.h"

ConnectionTester::ConnectionTester(NetworkManager& manager, const RakNet::SystemAddress& tester)
    : m_Manager(manager), m_NatTypeDetection(new RakNet::NatTypeDetectionClient), m_TesterAddress(tester)
{
    m_Peer = RakNet::RakPeerInterface::GetInstance();
    m_Peer->AttachPlugin(m_NatTypeDetection);
}

ConnectionTester::~ConnectionTester()
{
    m_Peer->DetachPlugin(m_NatTypeDetection);
    delete m_NatTypeDetection;
    RakNet::RakPeerInterface::DestroyInstance(m_Peer);
}

bool ConnectionTester::Start(int32_t phase, int64_t startSeconds)
{
    m_Phase = phase;
    m_StartTime = startSeconds;
    m_Status = -1;
    RakNet::SocketDescriptor socket(0, nullptr);
    if (!m_Peer->IsActive() && !m_Peer->Startup(1, 1, &socket, 1))
    {
        Finish(-2);
        return false;
    }
    const std::string ip = m_TesterAddress.ToString(false);
    if (m_Peer->IsConnected(m_TesterAddress))
    {
        SendTestRequest();
        return true;
    }
    if (!m_Peer->Connect(ip.c_str(), m_TesterAddress.port, nullptr, 0, 0, 12, 500, 0))
    {
        m_Manager.NetworkError(nullptr, "Failed to connect to connection tester at %s",
                               m_TesterAddress.ToString().c_str());
        Finish(-2);
        ShutDownPeer();
        return false;
    }
    return true;
}

void ConnectionTester::Finish(int32_t status)
{
    m_Status = status;
    m_Phase = kNoTest;
}

void ConnectionTester::ShutDownPeer()
{
    m_Peer->Shutdown(200, 0, RakNet::LOW_PRIORITY);
}

void ConnectionTester::ReachedBack()
{
    Finish(2);
    ShutDownPeer();
}

int32_t ConnectionTester::Update(int64_t nowSeconds)
{
    if (m_Phase >= kNatTypePhase && nowSeconds - m_StartTime > kTimeoutSeconds)
    {
        ReportLogEntry("Timeout during connection test", __FILE__, __LINE__, kLogModeLog);
        // The answer stays -2 in the frames that follow, not the "not known yet" of before the test.
        Finish(-2);
        return m_Status;
    }
    if (!m_Peer->IsActive() || m_Phase == kNoTest)
        return m_Status;
    for (RakNet::Packet* packet = m_Peer->Receive(); packet != nullptr; packet = m_Peer->Receive())
    {
        const unsigned char id = packet->length > 0 ? packet->data[0] : 0;
        const std::string sender = packet->systemAddress.ToString();
        bool shutDown = true;
        switch (id)
        {
        case RakNet::ID_CONNECTION_REQUEST_ACCEPTED:
            SendTestRequest();
            shutDown = false;
            break;
        case RakNet::ID_CONNECTION_ATTEMPT_FAILED:
            m_Manager.NetworkInfo(nullptr, "Failed to connect to connection tester at %s", sender.c_str());
            Finish(-2);
            break;
        case RakNet::ID_ALREADY_CONNECTED:
            m_Manager.NetworkInfo(nullptr, "Already connected to connection tester, attempting to trigger new test.");
            SendTestRequest();
            shutDown = false;
            break;
        case RakNet::ID_NO_FREE_INCOMING_CONNECTIONS:
            m_Manager.NetworkError(nullptr, "The connection tester is not accepting new connections, test finished.");
            Finish(-2);
            break;
        case RakNet::ID_DISCONNECTION_NOTIFICATION:
            m_Manager.NetworkInfo(nullptr, "Disconnected from connection tester.");
            Finish(-2);
            break;
        case RakNet::ID_CONNECTION_LOST:
            m_Manager.NetworkError(nullptr, "Lost connection to connection tester.");
            Finish(-2);
            break;
        case RakNet::ID_CONNECTION_BANNED:
            m_Manager.NetworkInfo(nullptr, "The connection tester has banned this connection.");
            Finish(-2);
            break;
        case RakNet::ID_NAT_TYPE_DETECTION_RESULT:
        {
            // The library's NAT types, none to symmetric, as the statuses scripts know.
            static const int32_t kStatusOfNatType[] = {2, 7, 8, 5, 6};
            const unsigned type = packet->length > 1 ? packet->data[1] : 0xFFu;
            if (type < 5)
                Finish(kStatusOfNatType[type]);
            else
            {
                m_Manager.NetworkError(nullptr, "Connection Tester returned invalid NAT type.");
                Finish(-2);
            }
            break;
        }
        case kIDConnectionTestFailed:
            Finish(3);
            break;
        default:
            m_Manager.NetworkInfo(nullptr, "Received invalid message type %d from connection tester at %s", id,
                                  sender.c_str());
            shutDown = false;
            break;
        }
        m_Peer->DeallocatePacket(packet);
        if (shutDown)
        {
            ShutDownPeer();
            break;
        }
    }
    return m_Status;
}

void ConnectionTester::SendTestRequest()
{
    if (m_Phase == kNatTypePhase)
    {
        m_Manager.NetworkInfo(nullptr, "Starting NAT connection test.");
        m_NatTypeDetection->DetectNATType(m_TesterAddress);
        return;
    }
    const int32_t port = m_Manager.GetPort();
    RakNet::BitStream stream;
    stream.Write(static_cast<unsigned char>(kIDConnectionTestRequest));
    stream.Write(port);
    m_Peer->Send(&stream, RakNet::HIGH_PRIORITY, RakNet::RELIABLE, 0, m_TesterAddress, false);
    m_Manager.NetworkInfo(nullptr, "Connection Tester requesting test on external IP and port %d", port);
}

void ResolveAddressOnce(RakNet::SystemAddress& address, const std::string& host, const std::string&,
                        const char* errorText)
{
    if (address.binaryAddress != 0)
        return;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
    {
        ReportLogEntry(errorText, __FILE__, __LINE__, kLogModeError);
        return;
    }
    address.binaryAddress = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
}
