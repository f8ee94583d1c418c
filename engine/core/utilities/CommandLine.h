#pragma once
// The process's command line, read once at start, and the small process-wide
// services beside it: boolean preferences, the copy buffer, random identifiers
// and temporary cache directories.
#include <cstdint>
#include <string>
#include <vector>

// Keeps argc and argv as given (not copied), reads the kept flags and applies
// "stackTraceLogType".
void InitCommandLine(int argc, const char* const* argv);
// True when some argument equals "-" followed by name, ignoring ASCII case.
bool HasArgument(const char* name);
// The arguments after the first occurrence of the option, up to the next
// argument beginning with "-".
std::vector<std::string> GetArgumentValues(const char* name);
std::string GetFirstArgumentValue(const char* name);

// Flags read once by InitCommandLine; false before it runs.
bool IsBatchMode();
bool IsRunningNativeTests();
// Neither "batchmode" nor "automated" was given.
bool IsInteractive();

// "yes" reads as true, "no" as false, anything else as defaultValue.
bool GetBoolPreference(const char* key, bool defaultValue);
void SetBoolPreference(const char* key, bool value);

void SetSystemCopyBuffer(const std::string& text);
std::string GetSystemCopyBuffer();

// 16 fresh random bytes from the platform's UUID generator.
void GenerateRandomIdentifier(uint8_t out[16]);
// 32 lowercase hex digits: four little-endian 32-bit words, each written from
// its least significant nibble to its most significant one.
std::string RandomIdentifierToHex(const uint8_t bytes[16]);
// Creates basePath followed directly by a fresh random identifier's hex text;
// tries up to attempts times. Answers the created path or an empty string.
std::string CreateTemporaryCacheDirectory(const std::string& basePath, int32_t attempts);
