// Byte 0 chooses the reads (two bits per step: typed values, a string, a view ID, raw bits); the rest is the
// stream. Then the same bytes go through a state-packer pass without a reference and one against a reference
// (the stream's own first bytes). Reads never pass the written bits, a view ID that unpacks packs back to the
// same bits, and the packer's output state is exactly what it appended.
#include "engine/network/NetworkViewID.h"
#include "engine/network/StatePacker.h"
#include "engine/network/tests/support/StateRecord.h"
#include "platform/rudp/BitStream.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void ReadSteps(RakNet::BitStream& stream, uint8_t plan)
{
    for (int step = 0; step < 4 && stream.GetNumberOfUnreadBits() > 0; ++step, plan >>= 2)
    {
        const uint32_t before = stream.GetReadOffset();
        switch (plan & 3)
        {
        case 0:
        {
            uint64_t wide = 1;
            double real = 1;
            const bool ok = stream.Read(wide) && stream.Read(real);
            Check(ok || wide == 0 || real == 0);
            // The same values as one row: all there, or value by value with zeros where they ran out.
            uint16_t shorts[3] = {1, 1, 1};
            int32_t number = 1;
            const uint32_t rowStart = stream.GetReadOffset(), rowLeft = stream.GetNumberOfUnreadBits();
            if (stream.ReadRow(shorts, number))
                Check(stream.GetReadOffset() == rowStart + 80);
            else
                Check(rowLeft < 80);
            break;
        }
        case 1:
        {
            std::string text = "x";
            if (!stream.DecodeString(text))
                Check(text.empty() && stream.GetReadOffset() == before);
            else
                Check(text.size() < RakNet::kStringCodingLimit);
            break;
        }
        case 2:
        {
            NetworkViewID id;
            if (id.Unpack(stream))
            {
                RakNet::BitStream again;
                id.Pack(again);
                NetworkViewID back;
                Check(back.Unpack(again) && back == id);
            }
            else
                Check(id == NetworkViewID::GetUnassigned());
            break;
        }
        default:
        {
            unsigned char bits[4];
            stream.ReadBits(bits, 1 + (before % 31));
            break;
        }
        }
        Check(stream.GetReadOffset() <= stream.GetNumberOfBitsUsed());
    }
}

// A record of every kind of value, then (without a reference) a byte block.
void SerializeRecord(StatePacker& packer)
{
    networktest::StateRecord record;
    record.Serialize(packer);
    char block[5] = {};
    if (packer.GetOutputPosition() == 0)
        packer.SerializeBytes(block, sizeof(block));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    const uint32_t length = static_cast<uint32_t>(size - 1);
    RakNet::BitStream stream(data + 1, length);
    ReadSteps(stream, data[0]);

    RakNet::BitStream plain(data + 1, length);
    StatePacker plainReader(plain, true);
    SerializeRecord(plainReader);
    Check(plain.GetReadOffset() <= plain.GetNumberOfBitsUsed());

    RakNet::BitStream delta(data + 1, length);
    std::vector<unsigned char> output;
    const int32_t referenceSize = static_cast<int32_t>(std::min<uint32_t>(length, 64));
    StatePacker deltaReader(delta, &output, data + 1, referenceSize, true);
    SerializeRecord(deltaReader);
    Check(static_cast<size_t>(deltaReader.GetOutputPosition()) == output.size());
    Check(delta.GetReadOffset() <= delta.GetNumberOfBitsUsed());
    return 0;
}
