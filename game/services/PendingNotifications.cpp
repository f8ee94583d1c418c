/*
 * Turns a list of notification records into bytes and back, and computes the repeat units and date
 * numbers that fit the record fields. Writing appends field by field through the Put helpers;
 * reading takes the same fields in the same order through one Reader, whose position and first
 * error carry over from step to step. The two sides must change together, because the bytes hold
 * no field tags or version number.
 */
#include "game/services/PendingNotifications.h"

#include <cstring>

namespace notify
{
namespace
{
// The smallest record: two empty texts, the date, the unit, an empty text and the pair count.
constexpr size_t kSmallestRecord = 1 + 1 + 8 + 4 + 1 + 4;

void PutInt32(std::vector<uint8_t>& out, int32_t value)
{
    // The shifts work on an unsigned copy, so the low byte goes out first on any machine and a
    // negative value keeps its bit pattern.
    const uint32_t v = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void PutInt64(std::vector<uint8_t>& out, int64_t value)
{
    const uint64_t v = uint64_t(value);
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void PutText(std::vector<uint8_t>& out, const std::string& text)
{
    // A length below 128 takes one byte. A length of 300 goes out as 0xAC, 0x02: the low seven
    // bits with the high bit set, then the remaining 2.
    uint32_t length = uint32_t(text.size());
    while (length >= 0x80)
    {
        out.push_back(uint8_t(length | 0x80));
        length >>= 7;
    }
    out.push_back(uint8_t(length));
    out.insert(out.end(), text.begin(), text.end());
}

// A cursor over bytes it does not own, so the buffer must outlive it. `at` never passes `size`,
// which keeps the subtraction in Left from wrapping.
struct Reader
{
    const uint8_t* bytes;
    size_t size;
    size_t at = 0;
    std::string error;

    size_t Left() const { return size - at; }
    bool Fail(const char* why)
    {
        // Only the first reason is kept, with the position where it arose.
        if (error.empty())
            error = std::string(why) + " at byte " + std::to_string(at);
        return false;
    }
    bool Int32(int32_t& value)
    {
        if (Left() < 4)
            return Fail("the file ends inside a number");
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(bytes[at + size_t(i)]) << (8 * i);
        at += 4;
        value = int32_t(v);
        return true;
    }
    bool Int64(int64_t& value)
    {
        if (Left() < 8)
            return Fail("the file ends inside a date");
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= uint64_t(bytes[at + size_t(i)]) << (8 * i);
        at += 8;
        value = int64_t(v);
        return true;
    }
    bool Text(std::string& text)
    {
        uint32_t length = 0;
        for (int shift = 0;; shift += 7)
        {
            // Shifts 0 to 28 allow five groups; a sixth would shift a 32-bit value by 35, which
            // C++ leaves undefined.
            if (shift > 28)
                return Fail("a text length of more than five bytes");
            if (Left() == 0)
                return Fail("the file ends inside a text length");
            const uint8_t b = bytes[at++];
            length |= uint32_t(b & 0x7F) << shift;
            if ((b & 0x80) == 0)
                break;
        }
        // Comparing with the bytes left, not adding to `at`, means a huge length cannot overflow
        // the test.
        if (length > Left())
            return Fail("a text longer than the bytes left");
        text.assign(reinterpret_cast<const char*>(bytes + at), length);
        at += length;
        return true;
    }
};
} // namespace

std::vector<uint8_t> WritePending(const std::vector<PendingRecord>& records)
{
    std::vector<uint8_t> out;
    PutInt32(out, int32_t(records.size()));
    for (const PendingRecord& r : records)
    {
        PutText(out, r.action);
        PutText(out, r.body);
        PutInt64(out, r.fireDate);
        PutInt32(out, r.repeatInterval);
        PutText(out, r.sound);
        PutInt32(out, int32_t(r.userInfo.size()));
        for (const auto& [key, value] : r.userInfo)
        {
            PutText(out, key);
            PutText(out, value);
        }
    }
    return out;
}

bool ReadPending(const uint8_t* bytes, size_t size, std::vector<PendingRecord>& records, std::string* error)
{
    Reader reader{bytes, size, 0, {}};
    records.clear();
    int32_t count = 0;
    bool ok = reader.Int32(count);
    // Checked before the reserve, so a damaged count cannot demand huge memory: with 40 bytes
    // left, 40 / 19 allows at most 2 records.
    if (ok && (count < 0 || size_t(count) > reader.Left() / kSmallestRecord))
        ok = reader.Fail("a record count the file cannot hold");
    if (ok)
        records.reserve(size_t(count));
    for (int32_t i = 0; ok && i < count; ++i)
    {
        PendingRecord r;
        int32_t pairs = 0;
        ok = reader.Text(r.action) && reader.Text(r.body) && reader.Int64(r.fireDate) &&
             reader.Int32(r.repeatInterval) && reader.Text(r.sound) && reader.Int32(pairs);
        // Each pair needs at least its two length bytes, hence the division by 2.
        if (ok && (pairs < 0 || size_t(pairs) > reader.Left() / 2))
            ok = reader.Fail("a pair count the file cannot hold");
        for (int32_t p = 0; ok && p < pairs; ++p)
        {
            std::string key, value;
            ok = reader.Text(key) && reader.Text(value);
            if (ok)
                r.userInfo.emplace_back(std::move(key), std::move(value));
        }
        // A record cut short is dropped whole; the complete ones before it stay.
        if (ok)
            records.push_back(std::move(r));
    }
    if (!ok && error != nullptr)
        *error = reader.error;
    return ok;
}

int32_t RepeatUnitFor(int32_t seconds, bool* tooLong)
{
    struct Row
    {
        int32_t below;
        int32_t unit;
    };
    // The limits ascend and are exclusive, and the first match wins: 180 seconds fails 3 and 180,
    // then gives 32. Zero or a negative interval gives 128.
    static constexpr Row kRows[] = {{3, 128},       {180, 64},      {10800, 32},     {259200, 16},
                                    {1814400, 256}, {5356800, 8},   {15811200, 2048}, {94608000, 4}};
    if (tooLong != nullptr)
        *tooLong = false;
    for (const Row& row : kRows)
        if (seconds < row.below)
            return row.unit;
    if (tooLong != nullptr)
        *tooLong = true;
    return 2;
}

int64_t DateToBinary(int64_t ticks, int32_t kind, int64_t utcTicksOfLocal)
{
    constexpr uint64_t kMask = 0x3FFFFFFFFFFFFFFFull;
    // For kind 2 `ticks` is ignored in favour of the universal ticks. Bit 63 is then set, so the
    // result is negative as a signed number.
    if (kind == 2)
        return int64_t((uint64_t(utcTicksOfLocal) & kMask) | (2ull << 62));
    return int64_t((uint64_t(ticks) & kMask) | (uint64_t(kind & 3) << 62));
}

// The unsigned shift keeps a set top bit from spreading, so a local date yields kind 2. Its ticks
// come back universal, and converting them to local time is left to the caller.
void DateFromBinary(int64_t binary, int64_t* ticks, int32_t* kind)
{
    *ticks = int64_t(uint64_t(binary) & 0x3FFFFFFFFFFFFFFFull);
    *kind = int32_t(uint64_t(binary) >> 62);
}
} // namespace notify
