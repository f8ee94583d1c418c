#pragma once
// The SDK's persistent key-value registry: one process-wide util::JSON value kept enciphered in the file
// "vortel.registry" below the application-data root. Code reaches it only inside a RegistryAccessor
// scope, which holds a process-wide recursive lock (and, for the outermost scope, a lock file that keeps
// other processes out), reloads the file when it is the outermost scope and, when a scope ends with a value
// that differs from what the file holds, writes the whole value back (to a temporary file that is forced
// to disk and renamed over the registry, then the folder is forced to disk).
#include "Vortel/modules/util/Json.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace util
{

class RegistryAccessor
{
public:
    RegistryAccessor();
    // Saves, then leaves the scope. Never throws.
    ~RegistryAccessor();
    RegistryAccessor(const RegistryAccessor&) = delete;
    RegistryAccessor& operator=(const RegistryAccessor&) = delete;

    // The process-wide value; valid only while the scope is open.
    JSON& registry();

private:
    std::recursive_mutex& m_lock;
};

namespace registry
{

inline constexpr const char* kFileName = "vortel.registry";
// Where the bytes of a file that could not be deciphered or parsed are kept before it is replaced.
inline constexpr const char* kCorruptCopyName = "vortel.registry.corrupt";
// Serialises outermost scopes across processes.
inline constexpr const char* kLockFileName = "vortel.registry.lock";
inline constexpr size_t kKeyLength = 32;

// The key setting shared by the registry and the stored analytics log. The default is the build's fixed
// key; a key of another length than 32 bytes is refused (false) and changes nothing.
bool setKey(const uint8_t* key, size_t length);
void resetKey();
// Builds the current key into the caller's buffer, which the caller wipes when done.
void copyKey(uint8_t out[kKeyLength]);

// Counts the registry's own changes that can change what a scope reads: every write of the file and
// every key setting. A reader that keeps values from the registry compares it (with the file's
// modification time and size, for writes of other processes) instead of reading again.
uint64_t changeCount();

// Compact JSON text of the value, enciphered with the key (AES-256-CBC, zero vector, ISO 10126 padding).
std::vector<uint8_t> encrypt(const JSON& value);
// Deciphers and parses. Bytes that do not decipher are logged and give Null, as does an empty text;
// a text that is not JSON raises util::JSON::ParseError.
JSON decrypt(const std::vector<uint8_t>& bytes);

} // namespace registry

} // namespace util
