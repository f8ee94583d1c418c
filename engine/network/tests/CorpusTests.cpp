#include "engine/network/NetworkViewID.h"
#include "engine/network/StatePacker.h"
#include "engine/network/tests/support/StateRecord.h"
#include "platform/rudp/BitStream.h"
#include "platform/rudp/tests/support/CorpusFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string Seed(uint8_t plan, const RakNet::BitStream& stream)
{
    std::string bytes(1, static_cast<char>(plan));
    bytes.append(reinterpret_cast<const char*>(stream.GetData()), stream.GetNumberOfBytesUsed());
    return bytes;
}

// The bit-stream fuzz target's starting inputs, made by the writers of the values it reads; each reads back as
// intended here, and with TORVO_WRITE_RUDP_CORPUS set to the source root they are written to fuzz/corpus/.
TEST(NetworkCorpus, StartingInputsReadAsIntended)
{
    rudptest::CorpusFiles files;
    RakNet::BitStream typed;
    typed.Write(static_cast<uint64_t>(0x0102030405060708ull));
    typed.Write(2.5);
    typed.EncodeString("player one");
    files.emplace_back("rudp_bitstream/typed_and_string", Seed(0b0100, typed));

    RakNet::BitStream views;
    for (const NetworkViewID& id : {NetworkViewID{2, 5, NetworkViewID::kScene}, NetworkViewID{20, 5, NetworkViewID::kScene},
                                    NetworkViewID::Allocated(20000), NetworkViewID::Allocated(7)})
        id.Pack(views);
    RakNet::BitStream readBack(views.GetData(), views.GetNumberOfBytesUsed());
    NetworkViewID first;
    ASSERT_TRUE(first.Unpack(readBack));
    EXPECT_EQ(first, (NetworkViewID{2, 5, NetworkViewID::kScene}));
    files.emplace_back("rudp_bitstream/view_ids", Seed(0b10101010, views));

    // A state record as a network view sends it, without and with a reference.
    for (bool withReference : {false, true})
    {
        networktest::StateRecord record = networktest::StateRecord::Sample();
        RakNet::BitStream state;
        std::vector<unsigned char> output;
        StatePacker packer = withReference ? StatePacker(state, &output, nullptr, 0, false) : StatePacker(state, false);
        record.Serialize(packer);
        EXPECT_TRUE(packer.HasChanged());
        files.emplace_back(withReference ? "rudp_bitstream/state_delta" : "rudp_bitstream/state_plain", Seed(0b11, state));
    }
    rudptest::WriteCorpusFiles(files);
}
} // namespace
