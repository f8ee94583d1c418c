/*
 * Captures log messages and supplies the byte arrays and sample record that the serialization
 * tests work with. A LogCapture listens from construction to destruction: the global log callback
 * hands each message to OnLog, which appends it to the capture that CountContaining later
 * searches. MakeFilledRecord gives every test the same values, and ExpectRecordsEqual checks a
 * record read back against the one written, bit by bit where ordinary float comparison would
 * mislead.
 */
#include "SerializeTestSupport.h"

#include <cstring>

#include "engine/core/utilities/CallbackArray.h"

LogCapture::LogCapture()
{
    // The callback list keeps this address, so the object must stay where it is until it
    // unregisters.
    GetGlobalCallbacks().logMessage.Register(&LogCapture::OnLog, this);
}

LogCapture::~LogCapture()
{
    GetGlobalCallbacks().logMessage.Unregister(&LogCapture::OnLog);
}

void LogCapture::OnLog(void* self, const std::string& message, const std::string&, LogType type, bool)
{
    // self is the pointer given to Register, which makes the cast back valid.
    static_cast<LogCapture*>(self)->m_Entries.push_back({message, type});
}

// Counts matching entries, not occurrences: a message containing the text twice adds one. An empty
// text matches every entry.
size_t LogCapture::CountContaining(const char* text) const
{
    size_t count = 0;
    for (const Entry& entry : m_Entries)
        if (entry.message.find(text) != std::string::npos)
            ++count;
    return count;
}

dynamic_array<uint8_t> MakeBytes(std::initializer_list<uint8_t> bytes)
{
    dynamic_array<uint8_t> out;
    out.assign(bytes.begin(), bytes.end());
    return out;
}

#include "TestRecords.h"

AllFields MakeFilledRecord()
{
    AllFields r;
    r.flag = true;
    r.c = 'x';
    r.s8 = -128;
    r.u8 = 0xFE;
    r.s16 = -12345;
    r.u16 = 0xBEEF;
    // Written as a subtraction because 2147483648 does not fit in an int.
    r.s32 = -2147483647 - 1;
    r.u32 = 0xDEADBEEF;
    r.s64 = -0x123456789ABCDEFLL;
    r.u64 = 0xFEDCBA9876543210ULL;
    const uint32_t nanBits = 0x7FC12345; // a NaN with a payload survives bit for bit
    // Copies the bits directly, so no float conversion can alter the payload.
    std::memcpy(&r.f, &nanBits, 4);
    r.d = -1.0 / 3.0;
    r.str = "a string longer than the inline capacity of engine strings";
    r.stdstr = "std";
    r.tempstr = "temp";
    r.ints = {1, -2, 0x7FFFFFFF};
    // Five one-byte elements do not fill whole 4-byte words, so padding after the array matters.
    r.bytes = {1, 2, 3, 4, 5};
    r.bools = {true, false, true};
    r.floats = {1.5f, -0.0f, 3.25f};
    r.doubles = {2.5, -1e300};
    r.shorts = {-1, 2, 3};
    r.strings = {EngineString(""), EngineString("one"), EngineString("three")};
    r.inners = {Inner{1, 2.0f, EngineString("x")}, Inner{-3, 4.5f, EngineString("yz")}};
    r.pair = {7, EngineString("seven")};
    r.map = {{EngineString("b"), 2}, {EngineString("a"), 1}};
    r.innerMap = {{5, Inner{5, 5.5f, EngineString("five")}}};
    // The remapper tests expect exactly the IDs 42, 2 and 4, in that order; changing them or
    // adding a reference breaks those lists.
    r.ref.m_InstanceID = 42;
    r.refs = {TestRef{2}, TestRef{4}};
    r.streaming.offset = 0x10;
    r.streaming.size = 0x20;
    r.streaming.path = "archive:/data.resS";
    r.typeless = {9, 8, 7};
    return r;
}

void ExpectRecordsEqual(const AllFields& a, const AllFields& b)
{
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.c, b.c);
    EXPECT_EQ(a.s8, b.s8);
    EXPECT_EQ(a.u8, b.u8);
    EXPECT_EQ(a.s16, b.s16);
    EXPECT_EQ(a.u16, b.u16);
    EXPECT_EQ(a.s32, b.s32);
    EXPECT_EQ(a.u32, b.u32);
    EXPECT_EQ(a.s64, b.s64);
    EXPECT_EQ(a.u64, b.u64);
    // A NaN never equals itself, so == would fail even on a perfect copy.
    EXPECT_EQ(0, std::memcmp(&a.f, &b.f, sizeof(float)));
    EXPECT_EQ(0, std::memcmp(&a.d, &b.d, sizeof(double)));
    EXPECT_EQ(a.str, b.str);
    EXPECT_EQ(a.stdstr, b.stdstr);
    EXPECT_EQ(a.tempstr, b.tempstr);
    EXPECT_EQ(std::vector<int32_t>(a.ints.begin(), a.ints.end()),
              std::vector<int32_t>(b.ints.begin(), b.ints.end()));
    EXPECT_EQ(std::vector<uint8_t>(a.bytes.begin(), a.bytes.end()),
              std::vector<uint8_t>(b.bytes.begin(), b.bytes.end()));
    EXPECT_EQ(std::vector<bool>(a.bools.begin(), a.bools.end()),
              std::vector<bool>(b.bools.begin(), b.bools.end()));
    // Stops this function on a length mismatch, since the memcmp below would read past the shorter
    // array. The calling test still goes on.
    ASSERT_EQ(a.floats.size(), b.floats.size());
    // Compared as bytes because -0.0f == 0.0f would hide a lost sign.
    EXPECT_EQ(0, std::memcmp(a.floats.data(), b.floats.data(), a.floats.size() * sizeof(float)));
    EXPECT_EQ(a.doubles, b.doubles);
    EXPECT_EQ(a.shorts, b.shorts);
    EXPECT_EQ(a.strings, b.strings);
    EXPECT_EQ(a.inners, b.inners);
    EXPECT_EQ(a.pair, b.pair);
    EXPECT_EQ(a.map, b.map);
    EXPECT_EQ(a.innerMap, b.innerMap);
    EXPECT_EQ(a.ref, b.ref);
    EXPECT_EQ(a.refs, b.refs);
    EXPECT_EQ(a.streaming.offset, b.streaming.offset);
    EXPECT_EQ(a.streaming.size, b.streaming.size);
    EXPECT_EQ(a.streaming.path, b.streaming.path);
    EXPECT_EQ(std::vector<uint8_t>(a.typeless.begin(), a.typeless.end()),
              std::vector<uint8_t>(b.typeless.begin(), b.typeless.end()));
}
