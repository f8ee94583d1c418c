/*
 * Parses version texts into records and orders them. One cursor moves through the text, passed by
 * reference to the number and separator helpers, which return false after reporting an error so
 * that ParseVersion stops there. The end of the text is no error at any stage, so short versions
 * are accepted. The engine's own version goes through the same parser once and is then shared.
 */
#include "engine/core/utilities/VersionString.h"

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"

namespace
{
void ReportInvalidVersion(const char* expected, char got, int32_t line)
{
    ReportLogEntry(Format("Invalid version provided - %s or end of string expected, got %c", expected, got),
                   line, kLogModeError);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal number. The end of the text counts as 0 without moving the cursor.
bool ParseNumber(const char*& cursor, int32_t& out)
{
    // Signs and spaces are not digits, so "-1" is an error. On failure out is not written and
    // keeps the 0 set by ParseVersion.
    if (!IsDigit(*cursor))
    {
        if (*cursor == '\0')
        {
            out = 0;
            return true;
        }
        ReportInvalidVersion("number digit(0 - 9)", *cursor, 24);
        return false;
    }
    uint32_t value = 0; // wraps silently like the 32-bit value it stands for
    while (IsDigit(*cursor))
    {
        // Unsigned arithmetic keeps the overflow defined: "4294967297" yields 1.
        value = value * 10u + (uint32_t)(*cursor - '0');
        ++cursor;
    }
    out = (int32_t)value;
    return true;
}

// "." is consumed; the end of the text is accepted in place.
bool ParseSeparator(const char*& cursor)
{
    if (*cursor == '\0')
        return true;
    if (*cursor == '.')
    {
        ++cursor;
        return true;
    }
    ReportInvalidVersion("separator (.)", *cursor, 39);
    return false;
}
} // namespace

void ParseVersion(Version& out, const char* text)
{
    // Resetting first gives fields that are not reached their 0, whatever the record held before.
    out = Version();
    const char* cursor = text ? text : "";

    if (!ParseNumber(cursor, out.m_Major))
        return;
    // At the end of the text both helpers succeed without moving, so "3" passes through here and
    // the next step as 3.0.0.
    if (!ParseSeparator(cursor) || !ParseNumber(cursor, out.m_Minor))
        return;
    if (!ParseSeparator(cursor) || !ParseNumber(cursor, out.m_Revision))
        return;

    // Only this copy is lowered, so "3.8.6F1" equals "3.8.6f1" while an error still shows the
    // character as written.
    char c = *cursor;
    if (c >= 'A' && c <= 'Z')
        c = (char)(c - 'A' + 'a');
    switch (c)
    {
    // The cursor stays on the terminator, so the release number below reads as 0: "3.8" becomes
    // 3.8.0, final, 0.
    case '\0':
        out.m_ReleaseType = Version::kFinal;
        break;
    case 'a':
        out.m_ReleaseType = Version::kAlpha;
        ++cursor;
        break;
    case 'b':
        out.m_ReleaseType = Version::kBeta;
        ++cursor;
        break;
    case 'f':
        out.m_ReleaseType = Version::kFinal;
        ++cursor;
        break;
    case 'p':
        out.m_ReleaseType = Version::kPatch;
        ++cursor;
        break;
    case 'x':
        out.m_ReleaseType = Version::kExperimental;
        return; // experimental versions carry no release number
    default:
        ReportInvalidVersion("release type(a|b|f|p|x)", *cursor, 55);
        return;
    }

    // The result can be dropped because nothing follows; a bad character has been reported and the
    // number stays 0.
    ParseNumber(cursor, out.m_ReleaseNumber);
}

bool VersionLess(const Version& a, const Version& b)
{
    if (a.m_Major != b.m_Major)
        return a.m_Major < b.m_Major;
    if (a.m_Minor != b.m_Minor)
        return a.m_Minor < b.m_Minor;
    if (a.m_Revision != b.m_Revision)
        return a.m_Revision < b.m_Revision;
    // The type outranks the release number, so 3.8.6f2 sorts before 3.8.6p1.
    if (a.m_ReleaseType != b.m_ReleaseType)
        return a.m_ReleaseType < b.m_ReleaseType;
    return a.m_ReleaseNumber < b.m_ReleaseNumber;
}

const Version& GetEngineVersion()
{
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const Version version = []
    {
        Version v;
        ParseVersion(v, kEngineVersionString);
        return v;
    }();
    return version;
}
