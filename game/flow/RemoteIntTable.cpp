/*
 * Get reads a key's text from the configuration section and passes it through ParseInt, turning a
 * missing section, null key, missing key or unreadable number into -1.
 */
#include "game/flow/RemoteIntTable.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <string>

#include "engine/scripting/api/core/Logging.h"
#include "game/ui/GameConfiguration.h"

// The whole trimmed text must be consumed: " 42 " gives 42, while "42x" and the overflowing
// "3000000000" fail. The output is written only on success.
bool RemoteIntTable::ParseInt(const char* text, int32_t* value)
{
    if (text == nullptr)
        return false;
    const char* begin = text;
    const char* end = text + std::strlen(text);
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(end[-1])))
        --end;
    // std::from_chars accepts a leading minus but not a plus.
    if (begin < end && *begin == '+')
        ++begin;
    int32_t parsed = 0;
    const auto result = std::from_chars(begin, end, parsed);
    if (begin == end || result.ec != std::errc() || result.ptr != end)
        return false;
    *value = parsed;
    return true;
}

// A stored -1 looks the same to the caller as an absent key.
int32_t RemoteIntTable::Get(rt::String* key)
{
    ConfigData* section = GameConfiguration::GetSection(rt::StringNew(kSection));
    if (section == nullptr || key == nullptr || !section->HasKey(key))
        return kAbsent;
    rt::String* text = section->GetValue(key);
    int32_t value = 0;
    if (!ParseInt(text != nullptr ? rt::StringToUtf8(text).c_str() : nullptr, &value))
    {
        TorvoEngine::Debug::Log(rt::StringNew(
            ("The configuration value of '" + rt::StringToUtf8(key) + "' is not a number, default used")
                .c_str()));
        return kAbsent;
    }
    return value;
}
