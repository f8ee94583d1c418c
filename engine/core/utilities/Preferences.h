#pragma once
// String preferences in the user-defaults store of the application shell.
//
// The store is a small file, "torvo.defaults" in GetPreferencesDirectory (ApplicationFolders.h), loaded on
// first use and rewritten atomically (temporary file, then rename) after every change. Each line is
// "key=type:value"; backslash escapes "\\", "\n", "\r", "=" and a leading "#" (comment lines start with "#").
// Type "s" is a string, "i" a 32-bit integer in decimal; entries of other types (written by other tools) are
// kept and read as absent here.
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
