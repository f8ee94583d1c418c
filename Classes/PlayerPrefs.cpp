/*
 * Turns preference calls into reads and writes of the platform's standard user defaults. Setters
 * and getters pass the key through EncodeKey, so a value stored under "a@b" is found again under
 * "a_b".
 */
#include "Classes/PlayerPrefs.h"

#include "platform/appkit/Foundation.h"

#include <algorithm>

namespace PlayerPrefs
{
std::string EncodeKey(const char* key)
{
    // A null key counts as the empty string, since a std::string can't be built from a null
    // pointer.
    std::string k = key ? key : "";
    std::replace(k.begin(), k.end(), '@', '_');
    return k;
}

bool SetInt(const char* key, int32_t value)
{
    ak::UserDefaults::Standard().SetInteger(EncodeKey(key), value);
    return true;
}

bool SetString(const char* key, const char* value)
{
    ak::UserDefaults::Standard().SetString(EncodeKey(key), value ? value : "");
    return true;
}

// A stored 4294967297 (2 to the 32nd, plus 1) comes back as 1.
int32_t GetInt(const char* key, int32_t defaultValue)
{
    const ak::Value v = ak::UserDefaults::Standard().ObjectForKey(EncodeKey(key));
    if (!v.IsIntegerNumber())
        return defaultValue;
    // The platform's int value of a wider number keeps its low 32 bits.
    return (int32_t)(uint32_t)(uint64_t)v.AsInteger();
}

std::string GetString(const char* key, const char* defaultValue)
{
    const ak::Value v = ak::UserDefaults::Standard().ObjectForKey(EncodeKey(key));
    if (v.IsString())
        return v.AsString();
    return defaultValue ? defaultValue : "";
}

void DeleteAll()
{
    ak::UserDefaults& defaults = ak::UserDefaults::Standard();
    // DeleteAll uses the stored keys as they are, without EncodeKey.
    const ak::Value all = defaults.DictionaryRepresentation();
    for (const std::string& key : all.Keys())
        defaults.RemoveObject(key);
}

void Sync()
{
    ak::UserDefaults::Standard().Synchronize();
}
} // namespace PlayerPrefs
