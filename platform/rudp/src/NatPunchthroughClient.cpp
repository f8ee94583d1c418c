#include "platform/rudp/NatPunchthroughClient.h"

#include "platform/rudp/Log.h"

#include <algorithm>
#include <cstring>

namespace RakNet
{
namespace
{
uint64_t ReadGuid(const unsigned char* bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | bytes[i];
    return value;
}
} // namespace

bool NatPunchthroughClient::OpenNAT(RakNetGUID target, const SystemAddress& facilitator)
{
    if (!m_Peer || !m_Peer->IsConnected(facilitator))
        return false;
    BitStream request;
    request.WriteRow(static_cast<unsigned char>(ID_NAT_PUNCHTHROUGH_REQUEST), target.g);
    if (!m_Peer->Send(&request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, facilitator, false))
        return false;
    m_Requests.push_back({target, facilitator, GetTime()});
    if (!IsFacilitator(facilitator))
        m_Facilitators.push_back(facilitator);
    return true;
}

void NatPunchthroughClient::OnNewConnection(const SystemAddress& address, RakNetGUID, bool incoming)
{
    if (!incoming && !IsFacilitator(address))
        m_Facilitators.push_back(address);
}

void NatPunchthroughClient::OnClosedConnection(const SystemAddress& address, RakNetGUID)
{
    std::erase(m_Facilitators, address);
}

bool NatPunchthroughClient::IsFacilitator(const SystemAddress& address) const
{
    return std::find(m_Facilitators.begin(), m_Facilitators.end(), address) != m_Facilitators.end();
}

void NatPunchthroughClient::SendProbe(Attempt& attempt, unsigned char id)
{
    unsigned char probe[9];
    probe[0] = id;
    const uint64_t own = m_Peer->GetMyGUID().g;
    for (int i = 0; i < 8; ++i)
        probe[1 + i] = static_cast<unsigned char>(own >> (56 - 8 * i));
    m_Peer->SendUnconnected(attempt.address, probe, sizeof(probe));
    attempt.lastProbe = GetTime();
}

void NatPunchthroughClient::Finish(size_t attemptIndex, bool succeeded)
{
    const Attempt attempt = m_Attempts[attemptIndex];
    m_Attempts.erase(m_Attempts.begin() + static_cast<long>(attemptIndex));
    if (attempt.initiator)
        std::erase_if(m_Requests, [&](const Request& request) { return request.target == attempt.other; });
    if (succeeded)
    {
        const unsigned char message[2] = {ID_NAT_PUNCHTHROUGH_SUCCEEDED, static_cast<unsigned char>(attempt.initiator ? 1 : 0)};
        m_Peer->QueuePacket(attempt.address, attempt.other, message, sizeof(message));
    }
    else
    {
        BitStream message;
        message.Write(static_cast<unsigned char>(ID_NAT_PUNCHTHROUGH_FAILED));
        message.Write(attempt.initiator);
        m_Peer->QueuePacket(attempt.address, attempt.other, message.GetData(), message.GetNumberOfBytesUsed());
    }
}

void NatPunchthroughClient::Update()
{
    if (!m_Peer)
        return;
    const Time now = GetTime();
    for (size_t i = 0; i < m_Attempts.size();)
    {
        if (now - m_Attempts[i].start >= kPunchTimeoutMs)
        {
            Finish(i, false);
            continue;
        }
        if (now - m_Attempts[i].lastProbe >= kProbeIntervalMs)
            SendProbe(m_Attempts[i], ID_NAT_PROBE);
        ++i;
    }
    // A facilitator that never answers a request: forget it after the same time.
    m_Requests.erase(std::remove_if(m_Requests.begin(), m_Requests.end(),
                                    [now](const Request& request) { return now - request.start >= 2 * kPunchTimeoutMs; }),
                     m_Requests.end());
}

PluginReceiveResult NatPunchthroughClient::OnReceive(Packet* packet)
{
    const unsigned char id = packet->data[0];
    if (id != ID_NAT_CONNECT_AT_TIME && id != ID_NAT_TARGET_NOT_CONNECTED && id != ID_NAT_CONNECTION_TO_TARGET_LOST &&
        id != ID_NAT_TARGET_UNRESPONSIVE && id != ID_NAT_ALREADY_IN_PROGRESS)
        return RR_CONTINUE_PROCESSING;
    const std::string from = packet->systemAddress.ToString();
    if (!IsFacilitator(packet->systemAddress))
    {
        LogLine("Dropped NAT message %u from %s, which this peer did not connect to", id, from.c_str());
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    const uint32_t needed = id == ID_NAT_CONNECT_AT_TIME ? kConnectAtTimeBytes : 9;
    if (packet->length < needed)
    {
        LogLine("Dropped a short NAT message %u (%u bytes) from %s", id, packet->length, from.c_str());
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    const RakNetGUID other(ReadGuid(packet->data + 1));
    const auto request = std::find_if(m_Requests.begin(), m_Requests.end(), [&](const Request& r) {
        return r.target == other && r.facilitator == packet->systemAddress;
    });
    if (id != ID_NAT_CONNECT_AT_TIME)
    {
        if (request == m_Requests.end())
        {
            LogLine("Dropped NAT message %u for target %s, which was never asked for", id, other.ToString().c_str());
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        }
        m_Requests.erase(request);
        // Report only the failures the user knows by number; the GUID goes with the message.
        if (id == ID_NAT_TARGET_UNRESPONSIVE || id == ID_NAT_ALREADY_IN_PROGRESS)
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        packet->guid = other;
        return RR_CONTINUE_PROCESSING;
    }
    const bool initiator = packet->data[15] != 0;
    if (initiator && request == m_Requests.end())
    {
        LogLine("Dropped a NAT answer for target %s, which was never asked for", other.ToString().c_str());
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    // The request stays until its attempt ends or the facilitator reports the target lost (71).
    Attempt attempt;
    attempt.other = other;
    std::memcpy(&attempt.address.binaryAddress, packet->data + 9, 4);
    attempt.address.port = static_cast<uint16_t>((packet->data[13] << 8) | packet->data[14]);
    attempt.initiator = initiator;
    attempt.start = GetTime();
    m_Attempts.push_back(attempt);
    SendProbe(m_Attempts.back(), ID_NAT_PROBE);
    return RR_STOP_PROCESSING_AND_DEALLOCATE;
}

bool NatPunchthroughClient::OnUnconnectedMessage(const unsigned char* data, uint32_t length, const SystemAddress& sender)
{
    if (data[0] != ID_NAT_PROBE && data[0] != ID_NAT_PROBE_REPLY)
        return false;
    if (length < 9)
    {
        LogLine("Dropped a short NAT probe from %s", sender.ToString().c_str());
        return true;
    }
    const RakNetGUID from(ReadGuid(data + 1));
    for (size_t i = 0; i < m_Attempts.size(); ++i)
        if (m_Attempts[i].address == sender && m_Attempts[i].other == from)
        {
            if (data[0] == ID_NAT_PROBE)
                SendProbe(m_Attempts[i], ID_NAT_PROBE_REPLY);
            Finish(i, true);
            return true;
        }
    // Replies to probes of an attempt that already ended are expected; stray probes are not.
    if (data[0] == ID_NAT_PROBE)
        LogLine("Dropped a NAT probe from %s, which no punch-through expects", sender.ToString().c_str());
    return true;
}
} // namespace RakNet
