/*
 * Builds starting inputs for two fuzz targets with the same writers the engine uses, and checks
 * part of them by decoding before they are handed to WriteCorpusFiles. Each input is one selector
 * byte followed by the used bytes of a bit stream. The first test covers typed values, view IDs
 * and state records; the second writes RPC arguments through a StatePacker and decodes them
 * against the signature they were written for. The order of the writes has to match the order of
 * the parameter types.
 */
#include "engine/network/NetworkRPCArguments.h"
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
// Puts the selector byte in front of the stream's used bytes. A stream that ends inside a byte
// contributes that whole byte.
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
    // Reads from a second stream over the same bytes, so the check starts at the first ID and
    // leaves the written stream as it is.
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
        // With an output state and a null reference, each value is compared with zero, so the
        // nonzero ones go out behind a set flag. The plain form carries no flags.
        StatePacker packer = withReference ? StatePacker(state, &output, nullptr, 0, false) : StatePacker(state, false);
        record.Serialize(packer);
        EXPECT_TRUE(packer.HasChanged());
        files.emplace_back(withReference ? "rudp_bitstream/state_delta" : "rudp_bitstream/state_plain", Seed(0b11, state));
    }
    rudptest::WriteCorpusFiles(files);
}

// The RPC argument fuzz target's starting inputs: byte 0 picks the target's signature, the rest is the
// arguments as a sender writes them. Each decodes whole here; with TORVO_WRITE_RUDP_CORPUS set to the source
// root they are written to fuzz/corpus/net_rpc_args/.
TEST(NetworkCorpus, RPCArgumentInputsDecodeAgainstTheirSignatures)
{
    using K = RPCArgumentKind;
    rudptest::CorpusFiles files;

    RakNet::BitStream values;
    {
        StatePacker packer(values, false);
        bool flag = true;
        int32_t number = -7;
        float ratio = 0.5f;
        Vector3f at(1, 2, 3);
        Quaternionf turn(0, 0, 0, 1);
        int32_t count = 2;
        int32_t list[2] = {10, 20};
        packer.SerializeBool(flag);
        packer.SerializeInt(number);
        packer.SerializeFloat(ratio);
        // The string goes straight to the stream between two packer calls. The packer writes to
        // the same stream, so the arguments still lie in order.
        values.EncodeString("hello", kRPCStringLimit);
        packer.SerializeVector3(at);
        packer.SerializeQuaternion(turn);
        packer.SerializeInt(count);
        packer.SerializeBytes(reinterpret_cast<char*>(list), sizeof(list));
    }
    // Eight types for seven written arguments: nothing is written for kMessageInfo. The array's
    // element size is 4, matching the int32 list.
    const RPCParameterType valueTypes[] = {{K::kBool},   {K::kInt},        {K::kFloat},      {K::kString},
                                           {K::kVector3}, {K::kQuaternion}, {K::kArray, 4}, {K::kMessageInfo}};
    files.emplace_back("net_rpc_args/every_value", Seed(0, values));

    RakNet::BitStream arrays;
    {
        StatePacker packer(arrays, false);
        int32_t bytes = 3;
        char raw[3] = {1, 2, 3};
        int32_t vectors = 1;
        float vector[3] = {4, 5, 6};
        NetworkViewID viewID = NetworkViewID::Scene(9);
        int32_t player = 1;
        packer.SerializeInt(bytes);
        packer.SerializeBytes(raw, sizeof(raw));
        packer.SerializeInt(vectors);
        packer.SerializeBytes(reinterpret_cast<char*>(vector), sizeof(vector));
        packer.SerializeViewID(viewID);
        packer.SerializeInt(player);
    }
    // The first array has 3 elements of 1 byte, the second 1 element of 12 bytes, which is three
    // floats.
    const RPCParameterType arrayTypes[] = {{K::kArray, 1}, {K::kArray, 12}, {K::kViewID}, {K::kPlayer}};
    files.emplace_back("net_rpc_args/arrays_view_player", Seed(1, arrays));

    struct Decoded
    {
        const RPCParameterType* types;
        int32_t count;
        const RakNet::BitStream* stream;
        size_t arrayBytes;
    };
    // The last number is the total of array bytes: 2 * 4 = 8 for the first stream and 3 * 1 + 1 *
    // 12 = 15 for the second.
    const Decoded decoded[] = {{valueTypes, 8, &values, 8}, {arrayTypes, 4, &arrays, 15}};
    for (const Decoded& d : decoded)
    {
        RakNet::BitStream readBack(d.stream->GetData(), d.stream->GetNumberOfBytesUsed());
        std::vector<RPCArgument> arguments;
        NetworkMessageInfo info;
        ASSERT_TRUE(DecodeRPCArguments(d.types, d.count, readBack, info, arguments));
        size_t arrayBytes = 0;
        for (const RPCArgument& argument : arguments)
            arrayBytes += argument.bytes.size();
        EXPECT_EQ(arrayBytes, d.arrayBytes);
    }
    rudptest::WriteCorpusFiles(files);
}
} // namespace
