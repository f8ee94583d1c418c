#pragma once
// The operating-system version flags, written once at process entry and read by shell code: each is true
// when the running system's version is at least the named one.
struct OSVersionFlags
{
    bool atLeast7_0 = false;
    bool atLeast8_0 = false;
    bool atLeast8_1 = false;
    bool atLeast8_2 = false;
    bool atLeast9_0 = false;
    bool atLeast9_1 = false;
    bool atLeast10_0 = false;
};

// Compares dotted version texts by their numbers ("10.0" is newer than "9.1"): negative, 0 or positive.
int CompareVersionNumeric(const char* a, const char* b);
// The flags for a system version text.
OSVersionFlags ComputeOSVersionFlags(const char* systemVersion);

// The process's flags (all false until InitOSVersionFlags runs).
const OSVersionFlags& GetOSVersionFlags();
// Computes the flags from the device's system version.
void InitOSVersionFlags();
// Replaces the flags (tests).
void SetOSVersionFlagsForTests(const OSVersionFlags& flags);
