/*
 * Turns the device's version text into a set of flags by comparing it number by number with fixed
 * thresholds, and holds the result for the process.
 */
#include "Classes/OSVersion.h"

#include "platform/appkit/UIKit.h"

#include <cctype>
#include <cstdint>

namespace
{
OSVersionFlags g_Flags;

// Reads the next run of digits as a number (0 when there is none) and moves past one separator.
uint64_t NextNumber(const char*& p)
{
    uint64_t v = 0;
    while (*p != '\0' && std::isdigit((unsigned char)*p))
    {
        // Stops adding digits before the multiplication could overflow; the remaining digits are
        // still skipped.
        if (v < UINT64_MAX / 16)
            v = v * 10 + (uint64_t)(*p - '0');
        ++p;
    }
    while (*p != '\0' && !std::isdigit((unsigned char)*p))
        ++p;
    return v;
}
} // namespace

// A text that runs out counts as zeros, so "7" equals "7.0". Null acts as an empty text.
int CompareVersionNumeric(const char* a, const char* b)
{
    if (a == nullptr)
        a = "";
    if (b == nullptr)
        b = "";
    while (*a != '\0' || *b != '\0')
    {
        const uint64_t x = NextNumber(a), y = NextNumber(b);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// "8.1.3" sets the flags up to atLeast8_1: at 8.2 the second numbers compare 1 to 2. Null sets
// none.
OSVersionFlags ComputeOSVersionFlags(const char* v)
{
    OSVersionFlags f;
    f.atLeast7_0 = CompareVersionNumeric(v, "7.0") >= 0;
    f.atLeast8_0 = CompareVersionNumeric(v, "8.0") >= 0;
    f.atLeast8_1 = CompareVersionNumeric(v, "8.1") >= 0;
    f.atLeast8_2 = CompareVersionNumeric(v, "8.2") >= 0;
    f.atLeast9_0 = CompareVersionNumeric(v, "9.0") >= 0;
    f.atLeast9_1 = CompareVersionNumeric(v, "9.1") >= 0;
    f.atLeast10_0 = CompareVersionNumeric(v, "10.0") >= 0;
    return f;
}

const OSVersionFlags& GetOSVersionFlags()
{
    return g_Flags;
}

void InitOSVersionFlags()
{
    g_Flags = ComputeOSVersionFlags(ak::Device::Current().Profile().systemVersion.c_str());
}

void SetOSVersionFlagsForTests(const OSVersionFlags& flags)
{
    g_Flags = flags;
}
