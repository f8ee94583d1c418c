// Bootstrap implementation (process memory only); replaced by the persistent user-defaults store.
#include "engine/core/utilities/Preferences.h"

#include <map>
#include <mutex>

namespace
{
std::mutex& PrefsMutex()
{
    static std::mutex m;
    return m;
}
std::map<std::string, std::string>& Prefs()
{
    static std::map<std::string, std::string> p;
    return p;
}
} // namespace

std::string GetStringPreference(const char* key, const char* defaultValue)
{
    std::lock_guard<std::mutex> lock(PrefsMutex());
    auto it = Prefs().find(key);
    return it == Prefs().end() ? std::string(defaultValue ? defaultValue : "") : it->second;
}

void SetStringPreference(const char* key, const char* value)
{
    std::lock_guard<std::mutex> lock(PrefsMutex());
    Prefs()[key] = value ? value : "";
}
