// The pending-notifications file: the local notifications asked for while the player had notifications
// switched off, kept until they are switched on again. Little-endian binary: an int32 count (at least 1),
// then per record the alert action and body (texts), the fire date (int64: 0 for none, else the date's
// binary form: ticks in bits 0-61, the kind in bits 62-63, a local date keeping its universal ticks), the
// repeat unit (int32), the sound name (text) and the user-information pairs (int32 count, then key and
// value texts). A text is its UTF-8 byte length in 7-bit groups (low group first, the high bit set on
// all but the last byte) followed by the bytes. The file is outside bytes: a reader never trusts a count
// or a length past the bytes left, and stops at the first damage, keeping the records read so far.
// Also here: the repeat interval's calendar unit.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace notify
{
struct PendingRecord
{
    std::string action;
    std::string body;
    int64_t fireDate = 0; // the binary form (0: no future date)
    int32_t repeatInterval = 0;
    std::string sound;
    std::vector<std::pair<std::string, std::string>> userInfo;
};

std::vector<uint8_t> WritePending(const std::vector<PendingRecord>& records);
// False when the bytes end early or hold damage; `records` keeps what was read before it, `error` says why.
bool ReadPending(const uint8_t* bytes, size_t size, std::vector<PendingRecord>& records, std::string* error);

// The calendar unit a repeat interval in seconds gives: second 128 below 3, minute 64 below 180, hour 32
// below 10800, day 16 below 3 days, week 256 below 21 days, month 8 below 62 days, quarter 2048 below
// 183 days, year 4 below 1095 days; from 1095 days on the era (2), with `tooLong` set.
int32_t RepeatUnitFor(int32_t intervalSeconds, bool* tooLong = nullptr);

// Date binary forms: kind 0 unspecified, 1 universal, 2 local (ticks of the universal time).
int64_t DateToBinary(int64_t ticks, int32_t kind, int64_t utcTicksOfLocal);
void DateFromBinary(int64_t binary, int64_t* ticks, int32_t* kind);
} // namespace notify
