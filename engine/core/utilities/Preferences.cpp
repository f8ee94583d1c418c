/*
 * Reads and writes string and integer preferences through one process-wide defaults store, which
 * Store() fetches anew for each use. The getters check the kind of the stored value and fall back
 * to the caller's default. Setters and deletion all pass through Write, which skips needless saves
 * and otherwise stores the value and saves at once.
 */
#include "engine/core/utilities/Preferences.h"

#include "engine/core/utilities/Logging.h"

#include "platform/appkit/Facts.h"

#include <cstdint>

namespace
{
ak::UserDefaults& Store()
{
    return ak::UserDefaults::Standard();
}

// Saves at once, as the engine's callers expect a set to persist; a failure keeps the value in memory
// (the platform store keeps it pending) and is reported as a warning.
void Save()
{
    ak::UserDefaults& store = Store();
    if (store.Synchronize())
        return;
    const std::string message = "Could not save user defaults to '" + store.Path() + "': " + store.LastError();
    ReportLogEntry(message, __LINE__, kLogModeWarning);
}

void Write(const char* key, const ak::Value& value)
{
    if (key == nullptr || key[0] == '\0')
        return;
    ak::UserDefaults& store = Store();
    // An unchanged value is still saved while changes are pending, so setting it again retries a
    // save that failed earlier.
    if (store.ObjectForKey(key) == value && !store.HasPendingChanges())
        return;
    store.SetObject(key, value);
    Save();
}
} // namespace

std::string GetStringPreference(const char* key, const char* defaultValue)
{
    std::string value = defaultValue ? defaultValue : "";
    if (key == nullptr)
        return value;
    const ak::Value stored = Store().ObjectForKey(key);
    return stored.IsString() ? stored.AsString() : value;
}

void SetStringPreference(const char* key, const char* value)
{
    // An empty Value stands for removal, so a null pointer deletes the key while a zero-length
    // text is stored as a string.
    Write(key, value != nullptr ? ak::Value(std::string(value)) : ak::Value());
}

int32_t GetIntPreference(const char* key, int32_t defaultValue)
{
    if (key == nullptr)
        return defaultValue;
    const ak::Value stored = Store().ObjectForKey(key);
    if (stored.GetKind() != ak::Value::Kind::Integer)
        return defaultValue;
    const int64_t value = stored.AsInteger();
    // Out-of-range integers are not truncated: a stored 3000000000 exceeds INT32_MAX (2147483647)
    // and gives defaultValue.
    return value < INT32_MIN || value > INT32_MAX ? defaultValue : (int32_t)value;
}

void SetIntPreference(const char* key, int32_t value)
{
    Write(key, ak::Value((int64_t)value));
}

void DeletePreference(const char* key)
{
    Write(key, ak::Value());
}

std::string GetPreferencesFilePath()
{
    return Store().Path();
}

void ReloadPreferencesForTests()
{
    ak::UserDefaults::ResetStandardForTests();
}
