#pragma once
// String and integer preferences in the platform's user defaults (ak::UserDefaults::Standard in
// platform/appkit/Facts.h, the one writer of "torvo.defaults" in the preferences folder). Every change is
// saved at once; the store's own save merges with other writers under a lock file. Entries of other types
// (written by other code) are kept and read as absent here.
#include <cstdint>
#include <string>

// The stored string, or defaultValue (empty when null) when the key is absent or not a string.
std::string GetStringPreference(const char* key, const char* defaultValue);
// Stores value as a string; a null value removes the key.
void SetStringPreference(const char* key, const char* value);

// The stored integer, or defaultValue when the key is absent, not an integer or out of range.
int32_t GetIntPreference(const char* key, int32_t defaultValue);
void SetIntPreference(const char* key, int32_t value);
// Removes the key, whatever its type.
void DeletePreference(const char* key);

// The file the store reads and writes; empty when the platform has no preferences folder (memory only).
std::string GetPreferencesFilePath();
// Forgets the loaded store and its file location; the next call reads the file again.
void ReloadPreferencesForTests();
