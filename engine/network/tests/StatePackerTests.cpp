/*
 * Runs StatePacker over RakNet bit streams and checks the bits spent, the values read back, the
 * output state and the flags. The same Serialize calls write or read, depending on the
 * constructor's last argument, so both sides must make them in the same order. Given an output
 * vector, the packer works in delta mode: it compares each value with the reference bytes, sends
 * little for an unchanged one, and stores the resulting state in the vector. That vector is the
 * reference for the next update, so sender and receiver must end up with identical bytes. Without
 * an output vector, values go out in full.
 */
#include "engine/network/StatePacker.h"
#include "engine/network/tests/support/StateRecord.h"
#include "platform/rudp/BitStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
using Serializer = std::function<void(StatePacker&)>;

using networktest::StateRecord;

TEST(StatePackerBits, EachOperationCostsItsBitsWithAndWithoutAReference)
{
    struct Case
    {
        const char* name;
        Serializer write;
        uint32_t plainBits;    // without a reference
        uint32_t unchangedBits; // against an empty reference, value zero
        uint32_t changedBits;   // against an empty reference, value not zero
    };
    // In delta mode a change costs one flag bit per component on top of the value: a vector takes
    // 3 + 96 = 99 bits, a string 1 + 16 + 24 = 41 for its length and three characters. No value
    // here is zero, since an empty reference counts as zeros and a zero would then not be a
    // change.
    const Case cases[] = {
        {"bool", [](StatePacker& p) { bool v = true; p.SerializeBool(v); }, 1, 1, 1},
        {"char", [](StatePacker& p) { char v = 'a'; p.SerializeChar(v); }, 8, 1, 9},
        {"short", [](StatePacker& p) { int16_t v = 300; p.SerializeShort(v); }, 16, 1, 17},
        {"int", [](StatePacker& p) { int32_t v = -5; p.SerializeInt(v); }, 32, 1, 33},
        {"float", [](StatePacker& p) { float v = 1.5f; p.SerializeFloat(v); }, 32, 1, 33},
        {"vector", [](StatePacker& p) { Vector3f v{1, 2, 3}; p.SerializeVector3(v); }, 96, 3, 99},
        {"quaternion", [](StatePacker& p) { Quaternionf v{1, 2, 3, 4}; p.SerializeQuaternion(v); }, 128, 4, 132},
        {"short view ID", [](StatePacker& p) { NetworkViewID v{2, 5, 1}; p.SerializeViewID(v); }, 16, 1, 17},
        {"long view ID", [](StatePacker& p) { NetworkViewID v = NetworkViewID::Allocated(20000); p.SerializeViewID(v); }, 32, 1, 33},
        {"string", [](StatePacker& p) { std::string v = "abc"; p.SerializeString(v); }, 16 + 24, 1, 1 + 16 + 24},
    };
    for (const Case& c : cases)
    {
        RakNet::BitStream plain;
        StatePacker plainPacker(plain, false);
        c.write(plainPacker);
        EXPECT_EQ(plain.GetNumberOfBitsUsed(), c.plainBits) << c.name;
        EXPECT_TRUE(plainPacker.HasChanged()) << c.name;

        RakNet::BitStream delta;
        std::vector<unsigned char> output;
        StatePacker deltaPacker(delta, &output, nullptr, 0, false);
        c.write(deltaPacker);
        EXPECT_EQ(delta.GetNumberOfBitsUsed(), c.changedBits) << c.name;
        EXPECT_TRUE(deltaPacker.HasChanged()) << c.name;

        // Against the state just written, nothing changed: one bit per value (a bool is its value).
        RakNet::BitStream again;
        std::vector<unsigned char> next;
        StatePacker unchanged(again, &next, output.data(), static_cast<int32_t>(output.size()), false);
        c.write(unchanged);
        EXPECT_EQ(again.GetNumberOfBitsUsed(), c.unchangedBits) << c.name;
        EXPECT_FALSE(unchanged.HasChanged()) << c.name;
        // An unchanged value is still stored in the new state, so that state is complete and can
        // serve as a reference by itself.
        EXPECT_EQ(next, output) << c.name;
    }
}

TEST(StatePackerRoundTrip, SenderAndReceiverRebuildTheSameStates)
{
    StateRecord sent = StateRecord::Sample();

    // Initial state: both sides start from an empty reference.
    std::vector<unsigned char> senderState;
    std::vector<unsigned char> receiverState;
    RakNet::BitStream first;
    StatePacker writer(first, &senderState, nullptr, 0, false);
    sent.Serialize(writer);
    StateRecord received;
    // Reads from the stream just written; a BitStream keeps separate read and write positions, so
    // no rewind is needed.
    StatePacker reader(first, &receiverState, nullptr, 0, true);
    received.Serialize(reader);
    EXPECT_TRUE(reader.ReadOk());
    EXPECT_TRUE(received == sent);
    EXPECT_EQ(senderState, receiverState);

    // An update against those states: one value changes.
    sent.number = 9;
    // The vectors may already have their full size: the packer fills them from the start instead
    // of appending.
    std::vector<unsigned char> senderNext(senderState.size());
    std::vector<unsigned char> receiverNext(receiverState.size());
    RakNet::BitStream second;
    StatePacker writer2(second, &senderNext, senderState.data(), static_cast<int32_t>(senderState.size()), false);
    sent.Serialize(writer2);
    EXPECT_TRUE(writer2.HasChanged());
    StatePacker reader2(second, &receiverNext, receiverState.data(), static_cast<int32_t>(receiverState.size()), true);
    received.Serialize(reader2);
    EXPECT_TRUE(reader2.ReadOk());
    EXPECT_TRUE(received == sent);
    EXPECT_EQ(senderNext, receiverNext);

    // Without a reference (RPC parameters): the same values, no output state.
    RakNet::BitStream plain;
    StatePacker plainWriter(plain, false);
    sent.Serialize(plainWriter);
    StateRecord decoded;
    StatePacker plainReader(plain, true);
    decoded.Serialize(plainReader);
    EXPECT_TRUE(plainReader.ReadOk());
    EXPECT_TRUE(decoded == sent);
}

TEST(StatePackerDelta, AFloatCreepingBelowTheToleranceIsMeasuredFromTheLastValueSent)
{
    std::vector<unsigned char> state;
    RakNet::BitStream initial;
    float value = 1.0f;
    // The packer is a temporary; what lasts is the state vector, which now holds 1.0 as the first
    // reference.
    StatePacker(initial, &state, nullptr, 0, false).SerializeFloat(value, 0.00001f);

    struct Step
    {
        float value;
        uint32_t bits;
        float kept;
    };
    // 1.000005 is within the tolerance of 1.0: a 0 bit, and 1.0 stays; 1.000011 is not: the value goes.
    for (const Step& step : {Step{1.000005f, 1, 1.0f}, Step{1.000011f, 33, 1.000011f}})
    {
        RakNet::BitStream stream;
        std::vector<unsigned char> next(state.size());
        float current = step.value;
        StatePacker packer(stream, &next, state.data(), static_cast<int32_t>(state.size()), false);
        packer.SerializeFloat(current, 0.00001f);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), step.bits) << step.value;
        float stored = 0;
        std::memcpy(&stored, next.data(), 4);
        EXPECT_EQ(stored, step.kept) << step.value;
        // The stored state, not the step's input, becomes the next reference. Had 1.000005 been
        // kept, 1.000011 would differ from it by only 0.000006, within the tolerance, and a slow
        // drift could go on unsent.
        state = next;
    }
}

TEST(StatePackerDelta, AChangedStringIsAppendedOnceAsLengthAndBytes)
{
    std::vector<unsigned char> state;
    RakNet::BitStream stream;
    std::string text = "hey";
    StatePacker packer(stream, &state, nullptr, 0, false);
    packer.SerializeString(text);
    // The state holds a 4-byte length and 3 characters, 7 bytes, while the stream spends only 16
    // bits on the length. The reads below depend on this size, hence ASSERT.
    ASSERT_EQ(packer.GetOutputPosition(), 7);
    uint32_t length = 0;
    std::memcpy(&length, state.data(), 4);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::string(state.begin() + 4, state.end()), "hey");
    // A text beyond the coding's limit is kept cut on both sides, so the states still agree.
    std::string longText(5000, 'x');
    RakNet::BitStream longStream;
    std::vector<unsigned char> sender;
    StatePacker(longStream, &sender, nullptr, 0, false).SerializeString(longText);
    std::vector<unsigned char> receiver;
    std::string readBack;
    StatePacker(longStream, &receiver, nullptr, 0, true).SerializeString(readBack);
    EXPECT_EQ(readBack.size(), 4095u);
    EXPECT_EQ(sender, receiver);
}

// A read that runs out of stream clears the read-ok flag and leaves the reference's value, or without a
// reference the variable as it was.
TEST(StatePackerReading, ShortStreamsClearReadOkAndKeepWhatWasThere)
{
    struct Case
    {
        const char* name;
        uint32_t bitsLeft;
        bool delta;
        bool readOk;
        int32_t value;
    };
    // Each outcome has its own number: 0x01020304 was read from the stream, 55 came from the
    // reference, and 99 is the variable left untouched.
    const Case cases[] = {
        {"32 bits, no reference", 32, false, true, 0x01020304},
        {"31 bits, no reference: the variable as it was", 31, false, false, 99},
        {"no bits, delta: the reference value", 0, true, false, 55},
        {"flag and 31 bits, delta: the reference value", 32, true, false, 55},
        {"flag and 32 bits, delta", 33, true, true, 0x01020304},
    };
    const int32_t reference = 55;
    for (const Case& c : cases)
    {
        RakNet::BitStream full;
        // In delta mode a 1 bit announces that the value follows, which makes the full stream 33
        // bits long.
        if (c.delta)
            full.Write1();
        full.Write(static_cast<int32_t>(0x01020304));
        RakNet::BitStream cut;
        // The false argument takes the bits of a partial last byte from its high end, so cutting
        // to 31 bits drops just the final bit of the value. With 0 bits even the flag is missing.
        cut.WriteBits(full.GetData(), c.bitsLeft, false);
        int32_t value = 99;
        std::vector<unsigned char> output;
        StatePacker packer = c.delta ? StatePacker(cut, &output, reinterpret_cast<const unsigned char*>(&reference), 4, true)
                                     : StatePacker(cut, true);
        packer.SerializeInt(value);
        EXPECT_EQ(packer.ReadOk(), c.readOk) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
    // Strings never touch the flag: one that does not decode is empty (or the reference's text).
    const unsigned char lying[] = {0x0F, 0xFF, 'a'};
    RakNet::BitStream stream(lying, sizeof(lying));
    std::string text = "before";
    StatePacker packer(stream, true);
    packer.SerializeString(text);
    EXPECT_TRUE(packer.ReadOk());
    EXPECT_EQ(text, "");
    // A byte block reads as it stands, at any bit position.
    RakNet::BitStream blocks;
    // The leading bit pushes the three bytes off the byte boundary; IgnoreBits then moves the
    // reader past it.
    blocks.Write1();
    blocks.Write("xyz", 3);
    blocks.IgnoreBits(1);
    char buffer[4] = {};
    StatePacker blockReader(blocks, true);
    blockReader.SerializeBytes(buffer, 3);
    EXPECT_STREQ(buffer, "xyz");
    // The stream is used up by now, so even a single byte fails and clears the flag.
    blockReader.SerializeBytes(buffer, 1);
    EXPECT_FALSE(blockReader.ReadOk());
}

TEST(StatePackerDelta, ZerosAgainstAnEmptyReferenceCostOneBitEachAndRebuildAsZeros)
{
    StateRecord zero;
    RakNet::BitStream stream;
    std::vector<unsigned char> senderState;
    StatePacker writer(stream, &senderState, nullptr, 0, false);
    zero.Serialize(writer);
    // One bit per value: bool, char, short, int, float, three and four components, view ID, string.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 14u);
    EXPECT_FALSE(writer.HasChanged());
    StateRecord received;
    // Stale values show that an unchanged flag makes the reader assign the reference's value, here
    // zero or empty text, and not leave the variable alone.
    received.number = 5;
    received.name = "stale";
    std::vector<unsigned char> receiverState;
    StatePacker reader(stream, &receiverState, nullptr, 0, true);
    received.Serialize(reader);
    EXPECT_TRUE(reader.ReadOk());
    EXPECT_TRUE(received == zero);
    EXPECT_EQ(senderState, receiverState);
}

TEST(StatePackerDelta, ABooleanIsOneBitAndChangesOnlyAgainstItsReference)
{
    // A separate change flag would cost as much as the boolean, so the bit is the value itself and
    // HasChanged comes from the comparison: against 1, true is no change and false is one. The
    // state keeps a whole byte for it.
    const unsigned char reference[] = {1};
    for (bool value : {true, false})
    {
        RakNet::BitStream stream;
        std::vector<unsigned char> output;
        StatePacker packer(stream, &output, reference, 1, false);
        bool v = value;
        packer.SerializeBool(v);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u);
        EXPECT_EQ(packer.HasChanged(), !value);
        EXPECT_EQ(output, std::vector<unsigned char>{static_cast<unsigned char>(value)});
    }
    // Without a reference, a zero integer still counts as a change.
    RakNet::BitStream stream;
    // With nothing to compare against, HasChanged reports that a value was written, not that it
    // differs from zero.
    StatePacker packer(stream, false);
    int32_t zero = 0;
    packer.SerializeInt(zero);
    EXPECT_TRUE(packer.HasChanged());
}
} // namespace
