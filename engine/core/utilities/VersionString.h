#pragma once
// Engine version texts such as "3.8.6f1": three numbers separated by points, a release-type letter and a
// release number, parsed into a record that compares field by field.
#include <cstdint>

struct Version
{
    // Release types in sort order.
    enum ReleaseType : int32_t
    {
        kAlpha = 0,        // "a"
        kBeta = 1,         // "b"
        kFinal = 2,        // "f", also when the text ends before the letter
        kPatch = 3,        // "p"
        kExperimental = 4, // "x"
    };

    int32_t m_Major = 0;
    int32_t m_Minor = 0;
    int32_t m_Revision = 0;
    int32_t m_ReleaseType = 0;
    int32_t m_ReleaseNumber = 0;
};

// Fills the record from a zero-terminated text. Malformed input is reported as an error; the faulty field and
// every later one stay 0. Characters after the release number are ignored.
void ParseVersion(Version& out, const char* text);

// Field-by-field comparison of major, minor, revision, release type and release number.
bool VersionLess(const Version& a, const Version& b);

inline constexpr const char* kEngineVersionString = "3.8.6f1";

// The engine's own version, parsed from kEngineVersionString on first use.
const Version& GetEngineVersion();
