/*
 * Carries each value through one path for both directions: the public methods pick a type and a
 * comparison, and SerializeScalar does the stream and reference work, with separate paths for
 * bools, strings and raw bytes. In delta mode every call except SerializeBytes takes its reference
 * first, then appends the value both sides now hold, so the reference and output positions advance
 * together. Both peers must therefore make the same calls in the same order. Without an output
 * state neither position moves, and values go out unconditionally.
 */
#include "engine/network/StatePacker.h"

#include "platform/rudp/BitStream.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <cstring>

namespace
{
// The tolerance is ignored; it is there so that this fits the same function pointer type as
// Within.
template <typename T>
bool Exactly(const T& a, const T& b, float)
{
    return a == b;
}

// The bound is inclusive. A NaN on either side compares false, so it counts as a change and is
// sent.
bool Within(const float& a, const float& b, float tolerance)
{
    return std::fabs(a - b) <= tolerance;
}

// The reference and output slot of a view ID: level prefix, ID, type.
struct ViewIDSlot
{
    uint32_t words[3];
};

// A view ID on the stream is its packed form; every other scalar its typed form.
template <typename T>
void WriteValue(RakNet::BitStream& stream, const T& value)
{
    // The choice is made at compile time, so the typed Write is not instantiated for a view ID.
    if constexpr (std::is_same_v<T, NetworkViewID>)
        value.Pack(stream);
    else
        stream.Write(value);
}

template <typename T>
bool ReadValue(RakNet::BitStream& stream, T& value)
{
    if constexpr (std::is_same_v<T, NetworkViewID>)
        return value.Unpack(stream);
    else
        return stream.Read(value);
}
} // namespace

// A null reference or a negative size becomes size 0, which makes TakeReference answer zeros.
StatePacker::StatePacker(RakNet::BitStream& stream, std::vector<unsigned char>* outputState, const unsigned char* reference,
                         int32_t referenceSize, bool reading)
    : m_Stream(stream), m_Reference(reference), m_ReferenceSize(reference ? std::max(referenceSize, 0) : 0),
      m_Output(outputState), m_Reading(reading)
{
}

StatePacker::StatePacker(RakNet::BitStream& stream, bool reading) : m_Stream(stream), m_Reading(reading) {}

void StatePacker::Append(const void* bytes, size_t count)
{
    if (!m_Output)
        return;
    const size_t end = static_cast<size_t>(m_OutputPosition) + count;
    // The buffer grows but is not shrunk, so old bytes may remain behind m_OutputPosition.
    if (m_Output->size() < end)
        m_Output->resize(end);
    std::memcpy(m_Output->data() + m_OutputPosition, bytes, count);
    m_OutputPosition = static_cast<int32_t>(end);
}

template <typename T>
T StatePacker::TakeReference()
{
    T value{};
    // A value that does not fit whole in the reference stays zero. With 6 bytes and two int32
    // values, the first is copied (0 + 4 <= 6) and the second is 0 (4 + 4 > 6).
    if (m_Reference && m_ReferencePosition + static_cast<int32_t>(sizeof(T)) <= m_ReferenceSize)
        std::memcpy(&value, m_Reference + m_ReferencePosition, sizeof(T));
    // Advances even past the end, so every later value also falls back to zero.
    m_ReferencePosition += static_cast<int32_t>(sizeof(T));
    return value;
}

template <typename T>
void StatePacker::ReadOrKeep(T& target)
{
    // Reading into a temporary keeps a failed read from touching the target.
    T read{};
    if (ReadValue(m_Stream, read))
        target = read;
    else
        m_ReadOk = false;
}

template <typename T>
void StatePacker::SerializeScalar(T& value, bool (*equal)(const T&, const T&, float), float tolerance)
{
    if (!m_Output)
    {
        // Without a reference: the value in its stream form; any write counts as a change.
        if (m_Reading)
        {
            // A read that runs out of stream leaves the variable as it was.
            ReadOrKeep(value);
        }
        else
        {
            WriteValue(m_Stream, value);
            m_Changed = true;
        }
        return;
    }
    const T reference = TakeReference<T>();
    if (m_Reading)
    {
        bool sent = false;
        T result = reference;
        if (!m_Stream.ReadBit(sent))
            m_ReadOk = false;
        else if (sent)
        {
            // A value cut short leaves the reference's, as a missing flag does.
            ReadOrKeep(result);
        }
        value = result;
        // Appended after a failed read too, so the values that follow keep their offsets.
        Append(&value, sizeof(T));
        return;
    }
    // Example with tolerance 0.01: reference 1.0 and value 1.005 give a 0 bit and store 1.0; a
    // later 1.012 differs by 0.012 and is sent.
    if (equal(value, reference, tolerance))
    {
        // The reference is kept, so a value creeping below the tolerance is measured from the last one sent.
        m_Stream.Write0();
        Append(&reference, sizeof(T));
        return;
    }
    m_Stream.Write1();
    WriteValue(m_Stream, value);
    Append(&value, sizeof(T));
    m_Changed = true;
}

void StatePacker::ReadBoolValue(bool& value)
{
    bool read = false;
    if (m_Stream.ReadBit(read))
        value = read;
    else
        m_ReadOk = false;
}

void StatePacker::SerializeBool(bool& value)
{
    if (!m_Output)
    {
        if (m_Reading)
            ReadBoolValue(value);
        else
        {
            m_Stream.WriteBit(value);
            m_Changed = true;
        }
        return;
    }
    // One bit either way: the value itself.
    const unsigned char reference = TakeReference<unsigned char>();
    if (m_Reading)
        ReadBoolValue(value);
    else
    {
        m_Stream.WriteBit(value);
        // The bit is written in any case; the reference decides only whether HasChanged reports a
        // change.
        if ((reference != 0) != value)
            m_Changed = true;
    }
    const unsigned char stored = value ? 1 : 0;
    Append(&stored, 1);
}

void StatePacker::SerializeChar(char& value)
{
    SerializeScalar<char>(value, Exactly<char>, 0);
}

void StatePacker::SerializeChar(unsigned char& value)
{
    SerializeScalar<unsigned char>(value, Exactly<unsigned char>, 0);
}

void StatePacker::SerializeShort(int16_t& value)
{
    SerializeScalar<int16_t>(value, Exactly<int16_t>, 0);
}

void StatePacker::SerializeInt(int32_t& value)
{
    SerializeScalar<int32_t>(value, Exactly<int32_t>, 0);
}

void StatePacker::SerializeInt(uint32_t& value)
{
    SerializeScalar<uint32_t>(value, Exactly<uint32_t>, 0);
}

void StatePacker::SerializeFloat(float& value, float tolerance)
{
    // A reader follows the sender's flag and compares nothing, so its tolerance does not matter.
    SerializeScalar<float>(value, Within, m_Reading ? 0.0f : tolerance);
}

void StatePacker::SerializeVector3(Vector3f& value, float tolerance)
{
    SerializeFloat(value.x, tolerance);
    SerializeFloat(value.y, tolerance);
    SerializeFloat(value.z, tolerance);
}

void StatePacker::SerializeQuaternion(Quaternionf& value, float tolerance)
{
    SerializeFloat(value.x, tolerance);
    SerializeFloat(value.y, tolerance);
    SerializeFloat(value.z, tolerance);
    SerializeFloat(value.w, tolerance);
}

void StatePacker::SerializeViewID(NetworkViewID& value)
{
    // The reference holds the ID's raw bytes, so its size has to stay at three words.
    static_assert(sizeof(NetworkViewID) == sizeof(ViewIDSlot));
    SerializeScalar<NetworkViewID>(value, Exactly<NetworkViewID>, 0);
}

std::string StatePacker::TakeReferenceString()
{
    uint32_t length = 0;
    std::string text;
    if (m_Reference && m_ReferencePosition + 4 <= m_ReferenceSize)
    {
        std::memcpy(&length, m_Reference + m_ReferencePosition, 4);
        const int64_t left = static_cast<int64_t>(m_ReferenceSize) - m_ReferencePosition - 4;
        // A length larger than the bytes left gives an empty text and is cut to what remains. With
        // 10 bytes and a stored length of 50, 6 are left, so the position ends at 10.
        if (length <= left)
            text.assign(reinterpret_cast<const char*>(m_Reference + m_ReferencePosition + 4), length);
        else
            length = static_cast<uint32_t>(std::max<int64_t>(left, 0));
    }
    m_ReferencePosition += 4 + static_cast<int32_t>(length);
    return text;
}

void StatePacker::AppendString(const std::string& text)
{
    // Stored as a 4-byte length and the characters, without a terminator, as TakeReferenceString
    // expects.
    const uint32_t length = static_cast<uint32_t>(text.size());
    Append(&length, 4);
    Append(text.data(), text.size());
}

void StatePacker::SerializeString(std::string& value)
{
    if (!m_Output)
    {
        if (m_Reading)
        {
            if (!m_Stream.DecodeString(value))
                value.clear();
        }
        else
        {
            m_Stream.EncodeString(value);
            m_Changed = true;
        }
        return;
    }
    const std::string reference = TakeReferenceString();
    if (m_Reading)
    {
        bool sent = false;
        std::string result = reference;
        // A failed decode may have altered the result, so the reference is put back.
        if (m_Stream.ReadBit(sent) && sent && !m_Stream.DecodeString(result))
            result = reference;
        value = result;
        AppendString(value);
        return;
    }
    // What the coding carries is what both sides keep: a text beyond its limit is compared and kept cut.
    const std::string sent = value.substr(0, RakNet::kStringCodingLimit - 1);
    // Comparing the cut text keeps an overlong string from counting as changed on each call.
    if (sent == reference)
    {
        m_Stream.Write0();
        AppendString(reference);
        return;
    }
    m_Stream.Write1();
    m_Stream.EncodeString(sent);
    AppendString(sent);
    m_Changed = true;
}

void StatePacker::SerializeBytes(char* buffer, int32_t length)
{
    // Null or empty buffers put nothing on the stream, so both sides must agree on the length
    // beforehand.
    if (!buffer || length <= 0)
        return;
    if (m_Reading)
    {
        if (!m_Stream.Read(buffer, static_cast<uint32_t>(length)))
            m_ReadOk = false;
        return;
    }
    m_Stream.Write(buffer, static_cast<uint32_t>(length));
    m_Changed = true;
}
