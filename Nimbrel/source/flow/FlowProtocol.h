#pragma once
// What crosses a flow connection: frames of an 8-byte header (byte 1 the type, bytes 4 to 7 the payload
// length, big-endian) and a payload; the control payloads are the lite protobuf messages of
// FlowControlMessage.proto, data payloads the application's bytes. Building, splitting and decoding live
// here so that the flow client and the tools share one description of the layout.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hxn::flow
{

enum FrameType : uint8_t
{
    Handshake = 0,
    Data = 1,
    SetRecipients = 2,
    Switchover = 3,
    Response = 4,
    Ping = 5,
    LeftFlowNotification = 6,
    JoinFlowNotification = 7
};

constexpr size_t kFrameHeaderSize = 8;

// The largest payload a receiver takes; a header announcing more ends the connection. Data frames have
// their own limit, every other type (control and unknown ones) the control limit.
struct FrameLimits
{
    uint32_t dataBytes = 16u * 1024 * 1024;
    uint32_t controlBytes = 64u * 1024;

    uint32_t limitFor(uint8_t type) const noexcept { return type == Data ? dataBytes : controlBytes; }
};

// One frame in one buffer: header (1, type, 0, 0, length) and the payload.
std::vector<uint8_t> buildFrame(uint8_t type, const uint8_t* payload, size_t size);
inline std::vector<uint8_t> buildFrame(uint8_t type, const std::vector<uint8_t>& payload)
{
    return buildFrame(type, payload.data(), payload.size());
}

// The control frames the client sends, each message serialized straight into the frame buffer.
std::vector<uint8_t> handshakeFrame(const std::string& sessionId);
std::vector<uint8_t> pingFrame();
// The switchover acknowledgement: a ResponseMessage with code 0 and requestType 3.
std::vector<uint8_t> switchoverAckFrame();
// Empty when the positions encode to nothing (an empty list): nothing is to be sent then.
std::vector<uint8_t> setRecipientsFrame(const std::vector<int32_t>& positions);

// Decoded control payloads. A payload that is not a valid message gives the fields read so far, the
// others at their defaults.
struct ResponseFields
{
    // False when the payload carried no code of the enumeration (absent, or a value outside 0 to 5).
    bool hasCode = false;
    int32_t code = 0;
    uint32_t requestType = 0;
    std::string message;
};
ResponseFields decodeResponse(const uint8_t* payload, size_t size);

struct NotificationFields
{
    int32_t index = 0;
    std::vector<int32_t> values;
};
// type is LeftFlowNotification or JoinFlowNotification (the two messages share their layout).
NotificationFields decodeNotification(uint8_t type, const uint8_t* payload, size_t size);
std::string decodeSwitchoverAddress(const uint8_t* payload, size_t size);
std::string decodeHandshakeSessionId(const uint8_t* payload, size_t size);
std::vector<int32_t> decodeRecipients(const uint8_t* payload, size_t size);

// "host:port": the host is the text before the first ':', the port the leading decimal digits after it
// kept as 16 bits (no digits, or no ':', give 0).
struct RouterAddress
{
    std::string host;
    uint16_t port = 0;
};
RouterAddress parseRouterAddress(const std::string& address);

// Cuts a received byte stream into frames. Fed the bytes in arrival order, in chunks of any size; every
// complete frame reaches the dispatcher once, in stream order, before feed returns.
class FrameSplitter
{
public:
    // Returns false to stop at once (the owner is going away); the bytes after the frame stay buffered.
    using Dispatch = std::function<bool(uint8_t type, const uint8_t* payload, size_t size)>;

    enum class Outcome
    {
        Ok,
        Oversize, // a header announced more than the limit of its type; every later feed gives it too
        Stopped   // the dispatcher asked to stop
    };

    explicit FrameSplitter(FrameLimits limits = FrameLimits()) : m_limits(limits) {}

    Outcome feed(const uint8_t* data, size_t size, const Dispatch& dispatch);

    void setLimits(FrameLimits limits) noexcept { m_limits = limits; }
    const FrameLimits& limits() const noexcept { return m_limits; }
    // The header of the frame being received (all zero between frames).
    const std::array<uint8_t, kFrameHeaderSize>& header() const noexcept { return m_rxHeader; }
    uint8_t pendingType() const noexcept { return m_rxHeader[1]; }
    uint32_t pendingLength() const noexcept { return m_pendingLength; }
    bool headerComplete() const noexcept { return m_rxHeaderComplete; }
    size_t bufferedBytes() const noexcept { return m_rxBuffer.size(); }

private:
    FrameLimits m_limits;
    std::array<uint8_t, kFrameHeaderSize> m_rxHeader{};
    bool m_rxHeaderComplete = false;
    bool m_oversize = false;
    uint32_t m_pendingLength = 0;
    std::vector<uint8_t> m_rxBuffer;
};

} // namespace hxn::flow
