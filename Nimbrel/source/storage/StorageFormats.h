#pragma once
// What the cloud key-value storage writes or reads outside memory: the service key a caller's key becomes,
// the "SDKv1" and "SDKv2" value encodings, the service's answers and the per-account version-hash file,
// which keeps the last version hash the service issued for every service key.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace hxn
{

class IdentitySessionBase;

// One account's entry of a states query.
struct StoredState
{
    std::string value;
    std::string encoding;
    bool operator==(const StoredState& other) const = default;
};

// Reads the storage service's answers. Every failure raises hxn::Exception with code -2: "StorageJsonParser:
// Invalid JSON response." for an array of another length, the JSON layer's message otherwise.
class StorageJsonParser
{
public:
    // A write answer: an array of exactly one object with the string "hash".
    static std::string parseSetResponse(const std::string& body);
    // A read answer: an array of exactly one object with the strings "hash" and "value" (hash first).
    static std::pair<std::string, std::string> parseGetResponse(const std::string& body);
    // The read answer's "encoding"; "" when missing or not a string.
    static std::string parseEncoding(const std::string& body);
    // {"result": [{"accountId", "states": [{"value", "encoding"?}]}...]}; the first entry of an account wins.
    static std::map<std::string, StoredState> parseQueryResponse(const std::string& body);
};

namespace storage
{

// "_" and the upper-case hex of the byte read as a signed 8-bit number printed as an unsigned 32-bit one,
// for every byte outside A-Z, a-z and 0-9.
std::string escapeKey(const std::string& key);

// "SDKv1": the value itself; any other name: base64url (with "=") of the LZMA container.
std::string encodeValue(const std::string& value, const std::string& encoding);
// "SDKv1": the value itself; any other name: the SDKv2 decoding. A base64 failure, a container shorter
// than its header, a stated length above the value cap and a stream that does not decode to exactly the
// stated length raise hxn::Exception with code -2; nothing is allocated for a refused stated length.
std::string decodeValue(const std::string& value, const std::string& encoding);

// The largest decoded value the storage accepts (default 16 MiB); process-wide.
void setValueLengthCap(uint64_t bytes);
uint64_t getValueLengthCap();

// "corvane_storage_hashes_" and the session's current account id.
std::string hashFileName(IdentitySessionBase& session);
// The stored hash; "" when there is none or anything fails.
std::string readHash(const std::string& fileName, const std::string& serviceKey);
// Insert or replace one entry, keeping the file's other members; never throws.
void storeHash(const std::string& fileName, const std::string& serviceKey, const std::string& hash);
// Remove one entry (the file is rewritten when it has "hashes"); never throws.
void removeHash(const std::string& fileName, const std::string& serviceKey);
// The process-wide lock of every version-hash file, held across each load and save.
std::recursive_mutex& hashFileMutex();

} // namespace storage

} // namespace hxn
