#include "platform/rudp/BitStream.h"
#include "platform/rudp/RakNetTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using RakNet::BitStream;

namespace
{
std::vector<unsigned char> Bytes(const BitStream& stream)
{
    return {stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed()};
}

TEST(RudpBitStream, TypedWritesAreBigEndianAndBitsGoMostSignificantFirst)
{
    BitStream stream;
    stream.Write(true);
    stream.Write(false);
    stream.Write(true);
    EXPECT_EQ(Bytes(stream), (std::vector<unsigned char>{0xA0}));

    BitStream typed;
    typed.Write(static_cast<uint16_t>(0x1234));
    typed.Write(static_cast<int32_t>(-2));
    typed.Write(1.0f);
    typed.Write(static_cast<uint64_t>(0x0102030405060708ull));
    EXPECT_EQ(Bytes(typed), (std::vector<unsigned char>{0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFE, 0x3F, 0x80, 0x00, 0x00,
                                                         1, 2, 3, 4, 5, 6, 7, 8}));

    // After one bit, a byte straddles two bytes of the stream.
    BitStream shifted;
    shifted.Write1();
    shifted.Write(static_cast<uint8_t>(0xFF));
    EXPECT_EQ(Bytes(shifted), (std::vector<unsigned char>{0xFF, 0x80}));
    EXPECT_EQ(shifted.GetNumberOfBitsUsed(), 9u);
}

TEST(RudpBitStream, RightAlignedBitsTakeTheLowBitsOfThePartialByte)
{
    struct Case
    {
        const char* name;
        uint32_t value;
        uint32_t bits;
        std::vector<unsigned char> expected;
    };
    const Case cases[] = {
        {"4 bits of 0x2", 0x2, 4, {0x20}},
        {"10 bits of 0x3FF", 0x3FF, 10, {0xFF, 0xC0}},
        {"14 bits of 0x1234", 0x1234, 14, {0x34, 0x48}},
        {"29 bits", 0x1ABCDEF0, 29, {0xF0, 0xDE, 0xBC, 0xD0}},
    };
    for (const Case& c : cases)
    {
        BitStream stream;
        const uint32_t value = c.value; // little-endian bytes of the value
        stream.WriteBits(reinterpret_cast<const unsigned char*>(&value), c.bits);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits) << c.name;
        EXPECT_EQ(Bytes(stream), c.expected) << c.name;
        uint32_t back = 0;
        EXPECT_TRUE(stream.ReadBits(reinterpret_cast<unsigned char*>(&back), c.bits)) << c.name;
        EXPECT_EQ(back, c.value) << c.name;
    }
}

TEST(RudpBitStream, ValuesRoundTripAtEveryBitOffset)
{
    for (int offset = 0; offset < 8; ++offset)
    {
        BitStream stream;
        for (int i = 0; i < offset; ++i)
            stream.Write1();
        stream.Write(static_cast<int16_t>(-12345));
        stream.Write(3.25);
        stream.Write("abc", 3);
        stream.EncodeString("hello");
        for (int i = 0; i < offset; ++i)
        {
            bool bit = false;
            ASSERT_TRUE(stream.ReadBit(bit));
            EXPECT_TRUE(bit);
        }
        int16_t small = 0;
        double wide = 0;
        char block[3] = {};
        std::string text;
        EXPECT_TRUE(stream.Read(small));
        EXPECT_TRUE(stream.Read(wide));
        EXPECT_TRUE(stream.Read(block, 3));
        EXPECT_TRUE(stream.DecodeString(text));
        EXPECT_EQ(small, -12345) << offset;
        EXPECT_EQ(wide, 3.25) << offset;
        EXPECT_EQ(std::string(block, 3), "abc") << offset;
        EXPECT_EQ(text, "hello") << offset;
        EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
    }
}

// A record written as one row gives the bytes of its values written one by one, at a byte boundary (one
// capacity check) and off it (value by value), into a fresh stream and onto a full one; it reads back the
// same way, and a row whose bytes are not all there fails with zeros where the values ran out.
TEST(RudpBitStream, ARowIsItsValuesOneByOne)
{
    const int32_t ints[3] = {-3, 997, 0x12345678};
    const float floats[2] = {0.25f, -1e30f};
    const uint16_t shorts[2] = {0xBEEF, 7};
    const uint8_t last = 0xA5;
    const int64_t wide = -0x0102030405060708;
    for (int offset = 0; offset < 9; ++offset)
    {
        SCOPED_TRACE(offset);
        BitStream one, row;
        for (BitStream* s : {&one, &row})
        {
            for (int i = 0; i < offset; ++i)
                s->WriteBit(i % 3 == 0);
        }
        for (int32_t v : ints)
            one.Write(v);
        for (float v : floats)
            one.Write(v);
        for (uint16_t v : shorts)
            one.Write(v);
        one.Write(last);
        one.Write(wide);
        row.WriteRow(ints, floats, shorts, last, wide);
        EXPECT_EQ(Bytes(row), Bytes(one));
        EXPECT_EQ(row.GetNumberOfBitsUsed(), one.GetNumberOfBitsUsed());
        row.WriteRow(last); // onto what is there
        one.Write(last);
        EXPECT_EQ(Bytes(row), Bytes(one));

        int32_t backInts[3] = {};
        float backFloats[2] = {};
        uint16_t backShorts[2] = {};
        uint8_t backLast = 0, again = 0;
        int64_t backWide = 0;
        row.IgnoreBits(row.GetNumberOfBitsUsed() - (sizeof ints + sizeof floats + sizeof shorts + 2 + 8) * 8);
        ASSERT_TRUE(row.ReadRow(backInts, backFloats, backShorts, backLast, backWide, again));
        EXPECT_EQ(0, std::memcmp(backInts, ints, sizeof ints));
        EXPECT_EQ(0, std::memcmp(backFloats, floats, sizeof floats));
        EXPECT_EQ(0, std::memcmp(backShorts, shorts, sizeof shorts));
        EXPECT_EQ(backLast, last);
        EXPECT_EQ(backWide, wide);
        EXPECT_EQ(again, last);
        EXPECT_EQ(row.GetNumberOfUnreadBits(), 0u);
    }

    BitStream shortRow;
    shortRow.Write(int32_t(5));
    shortRow.Write(uint16_t(6));
    int32_t a = 1;
    int32_t b = 1;
    uint16_t c = 1;
    EXPECT_FALSE(shortRow.ReadRow(a, b, c));
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 0) << "ran out: zeros";
    EXPECT_EQ(c, 6) << "value by value, as Read takes them";
    EXPECT_EQ(shortRow.GetNumberOfUnreadBits(), 0u);
}

// The cursors give the bytes and positions of the same calls made on the stream: from every bit offset (off
// a byte boundary each value goes through the stream), with bools that move off the boundary and back,
// across the stream's growth (a fresh stream has no room), and a read that runs out fails with zeros
// where Read would, keeps the position and lets the next value that is there be read.
TEST(RudpBitStream, CursorsWriteAndReadAsTheStreamsOwnCalls)
{
    const int32_t ints[3] = {-3, 997, 0x12345678};
    const float wideFloat = -1e30f;
    const uint16_t shortValue = 0xBEEF;
    const uint8_t byteValue = 0xA5;
    const int64_t wide = -0x0102030405060708;
    const double real = 3.25;
    // Values written in this order by both, `repeats` times (past the first growths of the room).
    auto writeAll = [&](auto&& writer, int repeats)
    {
        for (int r = 0; r < repeats; ++r)
        {
            for (int32_t v : ints)
                writer.Write(v);
            writer.Write(wideFloat);
            writer.Write(r % 2 == 0); // a bool: off the byte boundary until seven more come
            writer.Write(shortValue);
            for (int b = 0; b < 7 && r % 2 == 0; ++b)
                writer.Write(b % 2 == 0);
            writer.Write(byteValue);
            writer.Write(wide);
            writer.Write(real);
        }
    };
    for (int offset = 0; offset < 9; ++offset)
    {
        SCOPED_TRACE(offset);
        for (int repeats : {1, 5, 40})
        {
            SCOPED_TRACE(repeats);
            BitStream plain, cursor;
            for (BitStream* s : {&plain, &cursor})
            {
                for (int i = 0; i < offset; ++i)
                    s->WriteBit(i % 3 == 0);
            }
            writeAll(plain, repeats);
            {
                BitStream::WriteCursor out(cursor);
                writeAll(out, repeats);
            }
            ASSERT_EQ(cursor.GetNumberOfBitsUsed(), plain.GetNumberOfBitsUsed());
            ASSERT_EQ(Bytes(cursor), Bytes(plain));
            // Writing on after the cursor went continues where it left off.
            cursor.Write(byteValue);
            plain.Write(byteValue);
            EXPECT_EQ(Bytes(cursor), Bytes(plain));

            cursor.IgnoreBits(static_cast<uint32_t>(offset));
            BitStream::ReadCursor in(cursor);
            for (int r = 0; r < repeats; ++r)
            {
                int32_t backInts[3] = {};
                float backFloat = 0;
                bool flag = r % 2 != 0;
                uint16_t backShort = 0;
                uint8_t backByte = 0;
                int64_t backWide = 0;
                double backReal = 0;
                for (int32_t& v : backInts)
                    EXPECT_TRUE(in.Read(v));
                EXPECT_TRUE(in.Read(backFloat));
                EXPECT_TRUE(in.Read(flag));
                EXPECT_TRUE(in.Read(backShort));
                for (int b = 0; b < 7 && r % 2 == 0; ++b)
                {
                    bool bit = b % 2 != 0;
                    EXPECT_TRUE(in.Read(bit));
                    EXPECT_EQ(bit, b % 2 == 0);
                }
                EXPECT_TRUE(in.Read(backByte));
                EXPECT_TRUE(in.Read(backWide));
                EXPECT_TRUE(in.Read(backReal));
                EXPECT_EQ(0, std::memcmp(backInts, ints, sizeof ints));
                EXPECT_EQ(backFloat, wideFloat);
                EXPECT_EQ(flag, r % 2 == 0);
                EXPECT_EQ(backShort, shortValue);
                EXPECT_EQ(backByte, byteValue);
                EXPECT_EQ(backWide, wide);
                EXPECT_EQ(backReal, real);
            }
            // One byte is left: a wider value fails with zeros and keeps it, the byte still reads.
            uint32_t tooWide = 7;
            EXPECT_FALSE(in.Read(tooWide));
            EXPECT_EQ(tooWide, 0u);
            uint8_t last = 0;
            EXPECT_TRUE(in.Read(last));
            EXPECT_EQ(last, byteValue);
            EXPECT_FALSE(in.Read(last));
            EXPECT_EQ(last, 0);
        }
    }

    // The read position goes back to the stream when the cursor goes.
    BitStream stream;
    stream.Write(int32_t(5));
    stream.Write(uint16_t(6));
    {
        BitStream::ReadCursor in(stream);
        int32_t a = 0;
        EXPECT_TRUE(in.Read(a));
        EXPECT_EQ(a, 5);
    }
    EXPECT_EQ(stream.GetReadOffset(), 32u);
    EXPECT_EQ(stream.GetNumberOfUnreadBits(), 16u);
}

// However a stream came to be (empty, from bytes, a copy, assigned, emptied), typed writes past what it holds
// grow it and append after the bytes already there.
TEST(RudpBitStream, TypedWritesAppendOnEveryWayOfMakingAStream)
{
    const unsigned char held[3] = {0xAA, 0xBB, 0xCC};
    BitStream big;
    for (int i = 0; i < 40; ++i)
        big.Write(static_cast<uint32_t>(i));
    struct Case
    {
        const char* name;
        BitStream stream;
        std::vector<unsigned char> before;
    };
    BitStream emptied = big;
    emptied.Reset();
    BitStream assigned;
    assigned = BitStream(held, 3);
    BitStream rewound = big;
    rewound.ResetWritePointer();
    Case cases[] = {
        {"empty", BitStream(), {}},
        {"from bytes", BitStream(held, 3), {0xAA, 0xBB, 0xCC}},
        {"copy", BitStream(BitStream(held, 2)), {0xAA, 0xBB}},
        {"assigned", assigned, {0xAA, 0xBB, 0xCC}},
        {"emptied", emptied, {}},
        {"rewound", rewound, {}},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 20; ++i)
            c.stream.Write(static_cast<int32_t>(0x01020304 + i));
        c.stream.Write(static_cast<uint8_t>(0x7F));
        std::vector<unsigned char> expected = c.before;
        for (int i = 0; i < 20; ++i)
            expected.insert(expected.end(), {0x01, 0x02, 0x03, static_cast<unsigned char>(0x04 + i)});
        expected.push_back(0x7F);
        EXPECT_EQ(Bytes(c.stream), expected);
        c.stream.IgnoreBytes(static_cast<uint32_t>(c.before.size()));
        int32_t first = 0;
        EXPECT_TRUE(c.stream.Read(first));
        EXPECT_EQ(first, 0x01020304);
    }
}

TEST(RudpBitStream, ReadsPastTheEndFailWithZerosAndKeepThePosition)
{
    BitStream stream;
    stream.Write(static_cast<uint16_t>(0xFFFF));
    stream.Write1();
    stream.Write1();
    stream.Write1();
    uint32_t wide = 7;
    EXPECT_FALSE(stream.Read(wide));
    EXPECT_EQ(wide, 0u);
    EXPECT_EQ(stream.GetReadOffset(), 0u);
    char block[4] = {1, 1, 1, 1};
    EXPECT_FALSE(stream.Read(block, 4));
    EXPECT_EQ(block[0], 0);
    EXPECT_FALSE(stream.IgnoreBytes(0x40000000)); // no overflow of the bit count
    uint16_t value = 0;
    EXPECT_TRUE(stream.Read(value));
    EXPECT_EQ(value, 0xFFFF);
    EXPECT_EQ(stream.GetNumberOfUnreadBits(), 3u);
}

TEST(RudpBitStream, StringCodingRefusesLyingOrOverlongLengths)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        uint32_t limit;
        bool ok;
        std::string text;
    };
    const Case cases[] = {
        {"empty", {0, 0}, 4096, true, ""},
        {"two bytes", {0, 2, 'h', 'i'}, 4096, true, "hi"},
        {"length past the end", {0, 5, 'h', 'i'}, 4096, false, ""},
        {"length at the limit", {0, 4, 'a', 'b', 'c', 'd'}, 4, false, ""},
        {"length below the limit", {0, 3, 'a', 'b', 'c'}, 4, true, "abc"},
        {"no length", {7}, 4096, false, ""},
    };
    for (const Case& c : cases)
    {
        BitStream stream(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        std::string text = "previous";
        EXPECT_EQ(stream.DecodeString(text, c.limit), c.ok) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        if (!c.ok)
        {
            EXPECT_EQ(stream.GetReadOffset(), 0u) << c.name;
        }
    }
    // Writing cuts a text to limit - 1 bytes, so whatever is written can be read back.
    BitStream stream;
    stream.EncodeString(std::string(5000, 'x'));
    std::string text;
    EXPECT_TRUE(stream.DecodeString(text));
    EXPECT_EQ(text.size(), 4095u);

    // At every bit offset a text (a zero byte in it too) reads back whole, and the value after it follows.
    const std::string held("a\0bc", 4);
    for (uint32_t offset = 0; offset < 8; ++offset)
    {
        BitStream shifted;
        for (uint32_t i = 0; i < offset; ++i)
            shifted.Write1();
        shifted.EncodeString(held);
        shifted.Write(static_cast<uint16_t>(0xBEEF));
        ASSERT_TRUE(shifted.IgnoreBits(offset));
        std::string back = "previous";
        EXPECT_TRUE(shifted.DecodeString(back)) << offset;
        EXPECT_EQ(back, held) << offset;
        uint16_t after = 0;
        EXPECT_TRUE(shifted.Read(after)) << offset;
        EXPECT_EQ(after, 0xBEEF) << offset;
    }
}

TEST(RudpBitStream, AddressesGuidsAndTheRelayFormHaveTheirTextAndWireForms)
{
    const RakNet::SystemAddress address("127.0.0.1", 50005);
    EXPECT_EQ(address.ToString(), "127.0.0.1|50005");
    EXPECT_EQ(address.ToString(false), "127.0.0.1");
    RakNet::SystemAddress parsed;
    EXPECT_TRUE(parsed.SetBinaryAddress("10.1.2.3|80"));
    EXPECT_EQ(parsed.ToString(), "10.1.2.3|80");
    EXPECT_FALSE(parsed.SetBinaryAddress("example.invalid"));
    EXPECT_FALSE(parsed.SetBinaryAddress("1.2.3.4|70000"));
    EXPECT_EQ(RakNet::UNASSIGNED_SYSTEM_ADDRESS.binaryAddress, 0xFFFFFFFFu);
    EXPECT_EQ(RakNet::UNASSIGNED_SYSTEM_ADDRESS.port, 0xFFFF);
    EXPECT_EQ(RakNet::SystemAddress("", 5).binaryAddress, 0xFFFFFFFFu);

    RakNet::RakNetGUID guid(1234567890123ull);
    EXPECT_EQ(guid.ToString(), "1234567890123");
    RakNet::RakNetGUID back;
    EXPECT_TRUE(back.FromString("1234567890123"));
    EXPECT_EQ(back, guid);
    EXPECT_FALSE(back.FromString("-1"));
    EXPECT_FALSE(back.FromString("99999999999999999999999"));
    EXPECT_NE(RakNet::RakNetGUID::Random(), RakNet::RakNetGUID::Random());

    const RakNet::Time before = RakNet::GetTime();
    RakNet::RakSleep(2);
    EXPECT_GE(RakNet::GetTime(), before + 1);
}

TEST(RudpBitStream, TheRelayFormInvertsEachAddressByteAndKeepsThePortInNetworkOrder)
{
    struct Case
    {
        const char* address;
        uint16_t port;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"127.0.0.1", 0x1234, {0x80, 0xFF, 0xFF, 0xFE, 0x12, 0x34}},
        {"0.0.0.0", 0, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {"255.255.255.255", 0xFFFF, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF}},
        {"10.1.2.3", 10746, {0xF5, 0xFE, 0xFD, 0xFC, 0x29, 0xFA}},
    };
    for (const Case& c : cases)
    {
        BitStream stream;
        RakNet::WriteRelayAddress(stream, RakNet::SystemAddress(c.address, c.port));
        EXPECT_EQ(Bytes(stream), c.bytes) << c.address;
        RakNet::SystemAddress relayed;
        EXPECT_TRUE(RakNet::ReadRelayAddress(stream, relayed)) << c.address;
        EXPECT_EQ(relayed.ToString(false), c.address);
        EXPECT_EQ(relayed.port, c.port) << c.address;
        // Five bytes are not an address.
        BitStream shortStream(c.bytes.data(), 5);
        EXPECT_FALSE(RakNet::ReadRelayAddress(shortStream, relayed)) << c.address;
    }

}
} // namespace
