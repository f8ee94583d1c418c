#pragma once
// Player preferences: the engine's small persistent key-value store, kept in the platform's standard user
// defaults. Every "@" of a key becomes "_" before use, so both spellings name one preference.
#include <cstdint>
#include <string>

namespace PlayerPrefs
{
bool SetInt(const char* key, int32_t value);
bool SetString(const char* key, const char* value);
// The stored integer; the default when the key is missing or holds anything but an integer number.
int32_t GetInt(const char* key, int32_t defaultValue);
// The stored string; the default when the key is missing or holds anything but a string.
std::string GetString(const char* key, const char* defaultValue);
// Removes every key of the user defaults, also those other code wrote.
void DeleteAll();
// Writes the user defaults to disk.
void Sync();
// The user-defaults key of a preference key.
std::string EncodeKey(const char* key);
} // namespace PlayerPrefs
