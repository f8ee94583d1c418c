/*
 * Yields the system's locale name: a non-empty override set for testing wins, then the first of
 * the listed environment variables with a non-empty value, and otherwise the result is an empty
 * string.
 */
#include "platform/appkit/SystemLanguage.h"

#include <cstdlib>
#include <mutex>

namespace ak
{
namespace
{
std::mutex g_mutex;
std::optional<std::string> g_override;
} // namespace

std::string SystemLanguageName()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // An empty override counts as none, so the search goes on.
        if (g_override.has_value() && !g_override->empty())
            return *g_override;
    }
    for (const char* name : {"TORVO_SYSTEM_LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0')
            return value;
    }
    return std::string();
}

void SetSystemLanguageForTesting(std::optional<std::string> localeName)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_override = std::move(localeName);
}
} // namespace ak
