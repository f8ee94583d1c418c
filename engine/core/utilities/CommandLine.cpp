/*
 * Keeps a private copy of the program arguments and answers switch and value queries from it.
 * InitCommandLine replaces the copy first and then derives the cached mode flags and the stack
 * trace setting through the same queries; before it runs there are no arguments and the flags are
 * false. The rest stands apart from the arguments: yes/no preferences stored as strings, a copy
 * buffer held in process memory, and randomly named temporary directories.
 */
#include "engine/core/utilities/CommandLine.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <uuid/uuid.h>

#include <cstring>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/Preferences.h"

namespace
{
// The arguments are copied: callers (tests among them) may pass arrays that do not outlive the call.
int s_Argc = 0;
std::vector<std::string> s_ArgumentStore;
std::vector<const char*> s_ArgumentPointers;
const char* const* s_Argv = nullptr;
bool s_BatchMode = false;
bool s_Automated = false;
bool s_RunNativeTests = false;

std::string s_SystemCopyBuffer;

// The name is given without its dash and case is ignored: "-BatchMode" matches "batchmode".
// "--batchmode" does not, as only one dash is skipped.
bool ArgumentMatches(const char* argument, const char* name)
{
    return argument != nullptr && argument[0] == '-' && StrICmp(argument + 1, name) == 0;
}
} // namespace

void InitCommandLine(int argc, const char* const* argv)
{
    // Copied into new storage before the old is dropped, so a caller may pass back our own array.
    const int count = argv != nullptr && argc > 0 ? argc : 0;
    std::vector<std::string> store;
    store.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        store.emplace_back(argv[i] != nullptr ? argv[i] : "");
    std::vector<const char*> pointers;
    pointers.reserve(static_cast<size_t>(count));
    // A null argument keeps its index: it has an empty string in the store but a null pointer
    // here, which the queries test for.
    for (int i = 0; i < count; ++i)
        pointers.push_back(argv[i] != nullptr ? store[static_cast<size_t>(i)].c_str() : nullptr);
    // Moving the vector hands over its buffer, so the strings stay where they are and the pointers
    // taken above remain valid, even for short strings stored inside the string object.
    s_ArgumentStore = std::move(store);
    s_ArgumentPointers = std::move(pointers);
    s_Argc = count;
    s_Argv = s_ArgumentPointers.data();
    s_BatchMode = HasArgument("batchmode");
    s_Automated = HasArgument("automated");
    s_RunNativeTests = HasArgument("runNativeTests");

    if (HasArgument("stackTraceLogType"))
    {
        const std::string value = GetFirstArgumentValue("stackTraceLogType");
        if (value == "None")
            SetStackTraceLogTypeForAll(kStackTraceLogNone);
        else if (value == "ScriptOnly")
            SetStackTraceLogTypeForAll(kStackTraceLogScriptOnly);
        else if (value == "Full")
            SetStackTraceLogTypeForAll(kStackTraceLogFull);
    }
}

bool HasArgument(const char* name)
{
    for (int i = 0; i < s_Argc; ++i)
        if (ArgumentMatches(s_Argv[i], name))
            return true;
    return false;
}

std::vector<std::string> GetArgumentValues(const char* name)
{
    std::vector<std::string> values;
    int i = 0;
    while (i < s_Argc && !ArgumentMatches(s_Argv[i], name))
        ++i;
    // Steps past the switch itself; without a match i is already s_Argc and the loop does not run.
    // With "-load a b -quit", "load" gives "a" and "b".
    for (++i; i < s_Argc; ++i)
    {
        const char* argument = s_Argv[i];
        if (argument == nullptr || argument[0] == '-')
            break;
        values.emplace_back(argument);
    }
    return values;
}

std::string GetFirstArgumentValue(const char* name)
{
    std::vector<std::string> values = GetArgumentValues(name);
    return values.empty() ? std::string() : values.front();
}

bool IsBatchMode()
{
    return s_BatchMode;
}

bool IsRunningNativeTests()
{
    return s_RunNativeTests;
}

bool IsInteractive()
{
    return !s_BatchMode && !s_Automated;
}

bool GetBoolPreference(const char* key, bool defaultValue)
{
    const std::string value = GetStringPreference(key, "");
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    return defaultValue;
}

void SetBoolPreference(const char* key, bool value)
{
    SetStringPreference(key, value ? "yes" : "no");
}

void SetSystemCopyBuffer(const std::string& text)
{
    s_SystemCopyBuffer = text;
}

std::string GetSystemCopyBuffer()
{
    return s_SystemCopyBuffer;
}

void GenerateRandomIdentifier(uint8_t out[16])
{
    uuid_t uuid;
    uuid_generate_random(uuid);
    std::memcpy(out, uuid, 16);
}

std::string RandomIdentifierToHex(const uint8_t bytes[16])
{
    static const char kDigits[] = "0123456789abcdef";
    std::string result(32, '0');
    for (int word = 0; word < 4; ++word)
    {
        // Bytes are joined lowest first and the digits written from the lowest nibble, so bytes 12
        // 34 56 78 (hex) form 0x78563412 and print as 21436587.
        const uint32_t value = uint32_t(bytes[4 * word]) | (uint32_t(bytes[4 * word + 1]) << 8) |
                               (uint32_t(bytes[4 * word + 2]) << 16) | (uint32_t(bytes[4 * word + 3]) << 24);
        for (int nibble = 0; nibble < 8; ++nibble)
            result[8 * word + nibble] = kDigits[(value >> (4 * nibble)) & 0xF];
    }
    return result;
}

std::string CreateTemporaryCacheDirectory(const std::string& basePath, int32_t attempts)
{
    for (int32_t attempt = 0; attempt < attempts; ++attempt)
    {
        uint8_t identifier[16];
        GenerateRandomIdentifier(identifier);
        // Plain concatenation: basePath must bring its own trailing slash for the directory to be
        // placed inside it.
        const std::string path = basePath + RandomIdentifierToHex(identifier);

        // lstat does not follow links, so a dangling symbolic link also counts as taken.
        struct stat info;
        if (::lstat(path.c_str(), &info) == 0)
        {
            ReportLogEntry(Format("Temporary cache directory '%s' exists", path.c_str()), 306,
                           kLogModeWarning);
            continue;
        }
        if (::mkdir(path.c_str(), 0755) == 0)
            return path;
        ReportLogEntry(Format("Failed to create temporary cache directory '%s'", path.c_str()), 313,
                       kLogModeWarning);
    }
    // Reached when every attempt failed, or at once when attempts is zero or negative.
    return std::string();
}
