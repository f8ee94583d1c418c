#include "Nimbrel/source/flow/FlowProtocol.h"

#include "Nimbrel/source/flow/FlowControlMessage.pb.h"

#include <cstring>

namespace hxn::flow
{

namespace control = com::tazel::ds::flowrouter::message::control;

namespace
{

void writeHeader(uint8_t* out, uint8_t type, uint32_t length)
{
    out[0] = 1;
    out[1] = type;
    out[2] = 0;
    out[3] = 0;
    out[4] = uint8_t(length >> 24);
    out[5] = uint8_t(length >> 16);
    out[6] = uint8_t(length >> 8);
    out[7] = uint8_t(length);
}

std::vector<uint8_t> messageFrame(uint8_t type, const google::protobuf::MessageLite& message)
{
    const size_t size = message.ByteSizeLong();
    std::vector<uint8_t> frame(kFrameHeaderSize + size);
    writeHeader(frame.data(), type, uint32_t(size));
    if (size > 0)
        message.SerializeWithCachedSizesToArray(frame.data() + kFrameHeaderSize);
    return frame;
}

// Parses as far as the payload allows; missing required fields are not an error here.
template <class Message> void parseInto(Message& message, const uint8_t* payload, size_t size)
{
    message.Clear();
    if (size > 0)
        message.ParsePartialFromArray(payload, int(size));
}

} // namespace

std::vector<uint8_t> buildFrame(uint8_t type, const uint8_t* payload, size_t size)
{
    std::vector<uint8_t> frame(kFrameHeaderSize + size);
    writeHeader(frame.data(), type, uint32_t(size));
    if (size > 0)
        std::memcpy(frame.data() + kFrameHeaderSize, payload, size);
    return frame;
}

std::vector<uint8_t> handshakeFrame(const std::string& sessionId)
{
    control::HandshakeRequestMessage message;
    message.set_sessionid(sessionId);
    return messageFrame(Handshake, message);
}

std::vector<uint8_t> pingFrame()
{
    return messageFrame(Ping, control::PingRequestMessage());
}

std::vector<uint8_t> switchoverAckFrame()
{
    control::ResponseMessage message;
    message.set_code(control::OK);
    message.set_requesttype(Switchover);
    return messageFrame(Response, message);
}

std::vector<uint8_t> setRecipientsFrame(const std::vector<int32_t>& positions)
{
    control::SetRecipientsRequestMessage message;
    message.mutable_recipients()->Reserve(int(positions.size()));
    for (int32_t position : positions)
        message.add_recipients(position);
    if (message.ByteSizeLong() == 0)
        return {};
    return messageFrame(SetRecipients, message);
}

ResponseFields decodeResponse(const uint8_t* payload, size_t size)
{
    control::ResponseMessage message;
    parseInto(message, payload, size);
    ResponseFields fields;
    fields.hasCode = message.has_code();
    fields.code = message.code();
    fields.requestType = message.requesttype();
    fields.message = message.message();
    return fields;
}

NotificationFields decodeNotification(uint8_t type, const uint8_t* payload, size_t size)
{
    NotificationFields fields;
    auto take = [&](const auto& message)
    {
        fields.index = message.index();
        fields.values.assign(message.values().begin(), message.values().end());
    };
    if (type == LeftFlowNotification)
    {
        control::LeftFlowNotificationMessage message;
        parseInto(message, payload, size);
        take(message);
    }
    else
    {
        control::JoinFlowNotificationMessage message;
        parseInto(message, payload, size);
        take(message);
    }
    return fields;
}

std::string decodeSwitchoverAddress(const uint8_t* payload, size_t size)
{
    control::SwitchoverRequestMessage message;
    parseInto(message, payload, size);
    return message.address();
}

std::string decodeHandshakeSessionId(const uint8_t* payload, size_t size)
{
    control::HandshakeRequestMessage message;
    parseInto(message, payload, size);
    return message.sessionid();
}

std::vector<int32_t> decodeRecipients(const uint8_t* payload, size_t size)
{
    control::SetRecipientsRequestMessage message;
    parseInto(message, payload, size);
    return std::vector<int32_t>(message.recipients().begin(), message.recipients().end());
}

RouterAddress parseRouterAddress(const std::string& address)
{
    RouterAddress result;
    const size_t colon = address.find(':');
    result.host = address.substr(0, colon);
    if (colon == std::string::npos)
        return result;
    // Reduced as it is read: the number modulo 2^16 is what the 16-bit port keeps.
    uint32_t port = 0;
    for (size_t i = colon + 1; i < address.size() && address[i] >= '0' && address[i] <= '9'; ++i)
        port = (port * 10 + uint32_t(address[i] - '0')) & 0xFFFFu;
    result.port = uint16_t(port);
    return result;
}

FrameSplitter::Outcome FrameSplitter::feed(const uint8_t* data, size_t size, const Dispatch& dispatch)
{
    if (m_oversize)
        return Outcome::Oversize;
    if (size > 0)
        m_rxBuffer.insert(m_rxBuffer.end(), data, data + size);
    size_t offset = 0;
    Outcome outcome = Outcome::Ok;
    for (;;)
    {
        if (!m_rxHeaderComplete)
        {
            if (m_rxBuffer.size() - offset < kFrameHeaderSize)
                break;
            std::memcpy(m_rxHeader.data(), m_rxBuffer.data() + offset, kFrameHeaderSize);
            offset += kFrameHeaderSize;
            m_pendingLength = uint32_t(m_rxHeader[4]) << 24 | uint32_t(m_rxHeader[5]) << 16 |
                              uint32_t(m_rxHeader[6]) << 8 | uint32_t(m_rxHeader[7]);
            m_rxHeaderComplete = true;
            if (m_pendingLength > m_limits.limitFor(m_rxHeader[1]))
            {
                m_oversize = true;
                m_rxBuffer.clear();
                m_rxBuffer.shrink_to_fit();
                return Outcome::Oversize;
            }
        }
        if (m_rxBuffer.size() - offset < m_pendingLength)
            break;
        const uint8_t type = m_rxHeader[1];
        const uint8_t* payload = m_rxBuffer.data() + offset;
        const size_t length = m_pendingLength;
        offset += length;
        m_rxHeader.fill(0);
        m_rxHeaderComplete = false;
        m_pendingLength = 0;
        if (!dispatch(type, payload, length))
        {
            outcome = Outcome::Stopped;
            break;
        }
    }
    m_rxBuffer.erase(m_rxBuffer.begin(), m_rxBuffer.begin() + std::ptrdiff_t(offset));
    return outcome;
}

} // namespace hxn::flow
