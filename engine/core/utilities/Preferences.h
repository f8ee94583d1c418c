#pragma once
// String preferences in the user-defaults store of the application shell.
//
// The store is a small file, "torvo.defaults" in GetPreferencesDirectory (ApplicationFolders.h), loaded on
// first use and rewritten atomically (temporary file, then rename) after every change. Each line is
// "key=type:value"; backslash escapes "\\", "\n", "\r", "=" and a leading "#" (comment lines start with "#").
// Type "s" is a string; entries of other types (written by other tools) are kept and read as absent here.
#include <string>

// The stored string, or defaultValue (empty when null) when the key is absent or not a string.
std::string GetStringPreference(const char* key, const char* defaultValue);
// Stores value as a string; a null value removes the key.
void SetStringPreference(const char* key, const char* value);

// The file the store reads and writes; empty when the platform has no preferences folder (memory only).
std::string GetPreferencesFilePath();
// Forgets the loaded store and its file location; the next call reads the file again.
void ReloadPreferencesForTests();
