#pragma once
// Reads or writes a sequence of typed values on a bit stream with one serialization routine for both
// directions, optionally as a delta against a reference state (the values last sent or received). In delta
// mode every value costs one flag bit, plus the value when it changed, and the values go in order into the
// output state, which becomes the next reference: sender and receiver rebuild byte-identical states.
//
// A value whose bits are missing clears ReadOk and reads as zero; a missing flag bit in delta mode gives the
// reference value. Strings never touch ReadOk: one that does not decode gives the reference string (or, without
// a reference, the empty string).
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/network/NetworkViewID.h"

#include <cstdint>
#include <string>
#include <vector>

namespace RakNet
{
class BitStream;
}

class StatePacker
{
public:
    // Delta mode when `outputState` is given; `reference` may be null (an empty reference).
    StatePacker(RakNet::BitStream& stream, std::vector<unsigned char>* outputState, const unsigned char* reference,
                int32_t referenceSize, bool reading);
    StatePacker(RakNet::BitStream& stream, bool reading);

    bool IsReading() const { return m_Reading; }
    bool HasChanged() const { return m_Changed; }
    bool ReadOk() const { return m_ReadOk; }
    // Bytes of the output state written so far (the output buffer may be larger).
    int32_t GetOutputPosition() const { return m_OutputPosition; }

    void SerializeBool(bool& value);
    void SerializeChar(char& value);
    void SerializeChar(unsigned char& value);
    void SerializeShort(int16_t& value);
    void SerializeInt(int32_t& value);
    void SerializeInt(uint32_t& value);
    void SerializeFloat(float& value, float tolerance = 0.00001f);
    // Three floats x, y, z (four x, y, z, w), each with its own flag.
    void SerializeVector3(Vector3f& value, float tolerance = 0.00001f);
    void SerializeQuaternion(Quaternionf& value, float tolerance = 0.00001f);
    void SerializeViewID(NetworkViewID& value);
    void SerializeString(std::string& value);
    // Exactly `length` bytes at the current bit position; not part of any reference.
    void SerializeBytes(char* buffer, int32_t length);

private:
    template <typename T>
    void SerializeScalar(T& value, bool (*equal)(const T&, const T&, float), float tolerance);
    // The value in its stream form into target; one that runs out of stream leaves target as it was and
    // clears the read-ok flag.
    template <typename T>
    void ReadOrKeep(T& target);
    template <typename T>
    T TakeReference();
    void Append(const void* bytes, size_t count);
    void ReadBoolValue(bool& value);
    std::string TakeReferenceString();
    void AppendString(const std::string& text);

    RakNet::BitStream& m_Stream;
    int32_t m_ReferencePosition = 0;
    const unsigned char* m_Reference = nullptr;
    int32_t m_ReferenceSize = 0;
    std::vector<unsigned char>* m_Output = nullptr;
    int32_t m_OutputPosition = 0;
    bool m_Changed = false;
    bool m_Reading;
    bool m_ReadOk = true;
};
