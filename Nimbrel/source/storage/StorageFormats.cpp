/*
 * Turns caller keys and values into the form the service stores and back, reads the service's JSON
 * answers, and remembers version hashes in a local JSON file. The encoding name that parseEncoding
 * or parseQueryResponse extracts picks the branch in decodeValue. Malformed answers and
 * undecodable values leave as hxn::Exception with code -2, which Storage::toErrorCode maps to
 * InvalidResponse, while the functions that read or change the hash file swallow their failures.
 * The shared state is the atomic length cap and one process-wide mutex, which readHash, storeHash
 * and removeHash take themselves.
 */
#include "Nimbrel/source/storage/StorageFormats.h"

#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Nimbrel/source/core/Lzma.h"
#include "Nimbrel/source/session/LocalStorage.h"
#include "Vortel/modules/lang/Exception.h"
#include "Vortel/modules/util/BaseN.h"
#include "Vortel/modules/util/Json.h"

#include <atomic>
#include <cstdio>
#include <exception>

namespace hxn
{

namespace
{

constexpr const char* kInvalidResponse = "StorageJsonParser: Invalid JSON response.";
constexpr int32_t kInvalidResponseCode = -2;
// The classic LZMA header: one properties byte, four bytes of dictionary size and eight of
// uncompressed length, so the length starts at offset 5.
constexpr size_t kLzmaHeaderSize = 13;

std::atomic<uint64_t> g_valueLengthCap{uint64_t(16) << 20};

// The single element of a write or read answer.
const util::JSON& singleElement(const util::JSON& answer)
{
    // The returned reference points into the parsed document, so it must not outlive the local one
    // in readAnswer.
    const util::JSON::array_type& elements = answer.getArray();
    if (elements.size() != 1)
        throw Exception(kInvalidResponse, kInvalidResponseCode);
    return elements[0];
}

std::string optionalEncoding(const util::JSON& object)
{
    try
    {
        return object["encoding"].getString();
    }
    catch (const util::JSON::JSONException&)
    {
        // The empty name is not "SDKv1", so decodeValue treats a value without an encoding as
        // compressed.
        return "";
    }
}

// Runs a reader; the JSON layer's exceptions leave it as hxn::Exception with code -2.
template <class Reader> auto readAnswer(const std::string& body, Reader reader)
{
    try
    {
        const util::JSON answer = util::JSON::parse(body);
        // The plain auto return type hands the result out by value, which matters because the
        // document dies here.
        return reader(answer);
    }
    catch (const util::JSON::JSONException& e)
    {
        throw Exception(e.what(), kInvalidResponseCode);
    }
}

} // namespace

std::string StorageJsonParser::parseSetResponse(const std::string& body)
{
    return readAnswer(body, [](const util::JSON& answer) { return singleElement(answer)["hash"].getString(); });
}

std::pair<std::string, std::string> StorageJsonParser::parseGetResponse(const std::string& body)
{
    return readAnswer(body,
                      [](const util::JSON& answer)
                      {
                          const util::JSON& state = singleElement(answer);
                          // A separate statement fixes the order: as arguments of make_pair either
                          // field could be read first, and an answer lacking both would have no
                          // settled error message.
                          std::string hash = state["hash"].getString();
                          return std::make_pair(std::move(hash), state["value"].getString());
                      });
}

std::string StorageJsonParser::parseEncoding(const std::string& body)
{
    return readAnswer(body, [](const util::JSON& answer) { return optionalEncoding(singleElement(answer)); });
}

std::map<std::string, StoredState> StorageJsonParser::parseQueryResponse(const std::string& body)
{
    return readAnswer(body,
                      [](const util::JSON& answer)
                      {
                          std::map<std::string, StoredState> states;
                          for (const util::JSON& entry : answer["result"].getArray())
                          {
                              // One entry without exactly one state fails the whole answer, even
                              // when the other accounts are well formed.
                              const util::JSON& state = singleElement(entry["states"]);
                              StoredState stored;
                              stored.encoding = optionalEncoding(state);
                              stored.value = state["value"].getString();
                              // emplace leaves an account that is already present untouched, but
                              // the repeated entry has still been checked in full.
                              states.emplace(entry["accountId"].getString(), std::move(stored));
                          }
                          return states;
                      });
}

namespace storage
{

std::string escapeKey(const std::string& key)
{
    std::string out;
    out.reserve(key.size());
    for (const char c : key)
    {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        {
            out += c;
            continue;
        }
        char digits[12];
        // The signed step widens bytes from 0x80 up with ones: 0xC3 is -61 and gives "_FFFFFFC3",
        // nine characters that fit the buffer with their terminator. Bytes below 0x10 give a
        // single digit, so byte 0x01 followed by "2" and the lone byte 0x12 both become "_12";
        // refusing control bytes beforehand keeps such keys apart.
        std::snprintf(digits, sizeof digits, "_%X", uint32_t(int32_t(static_cast<signed char>(c))));
        out += digits;
    }
    return out;
}

std::string encodeValue(const std::string& value, const std::string& encoding)
{
    if (encoding == "SDKv1")
        return value;
    return util::BaseN<3, 4>::encode(compressLzma(value));
}

std::string decodeValue(const std::string& value, const std::string& encoding)
{
    if (encoding == "SDKv1")
        return value;
    std::string container;
    try
    {
        container = util::BaseN<3, 4>::decode(value);
    }
    catch (const lang::Exception& e)
    {
        throw Exception(e.what(), kInvalidResponseCode);
    }
    if (container.size() < kLzmaHeaderSize)
        throw Exception("Storage: value too short for its header.", kInvalidResponseCode);
    // The stated length comes from another account's data: it is checked before anything is allocated.
    uint64_t stated = 0;
    // The length is little-endian at offsets 5 to 12. The uint8_t cast stops a negative char from
    // spreading ones over the higher bytes: 0x80 must add 128, not 0xFFFFFFFFFFFFFF80.
    for (int i = 0; i < 8; ++i)
        stated |= uint64_t(uint8_t(container[size_t(5 + i)])) << (8 * i);
    // A length equal to the cap passes: by default 16777216 is accepted and 16777217 refused.
    if (stated > g_valueLengthCap.load())
        throw Exception("Storage: stated value length " + std::to_string(stated) + " is above the limit.",
                        kInvalidResponseCode);
    // Catching std::exception also turns a failed allocation into code -2.
    try
    {
        // The decoder fails unless the stream ends with its mark at exactly the stated length.
        return decompressLzma(container);
    }
    catch (const std::exception& e)
    {
        throw Exception(e.what(), kInvalidResponseCode);
    }
}

void setValueLengthCap(uint64_t bytes)
{
    g_valueLengthCap.store(bytes);
}

uint64_t getValueLengthCap()
{
    return g_valueLengthCap.load();
}

std::recursive_mutex& hashFileMutex()
{
    // Recursive, so a caller can hold the lock over several of the functions below, which lock it
    // again, without blocking itself.
    static std::recursive_mutex mutex;
    return mutex;
}

std::string hashFileName(IdentitySessionBase& session)
{
    return "corvane_storage_hashes_" + session.getAccountId();
}

std::string readHash(const std::string& fileName, const std::string& serviceKey)
{
    std::lock_guard<std::recursive_mutex> lock(hashFileMutex());
    try
    {
        std::string content;
        {
            LocalStorage file(fileName);
            content = file.getData();
        }
        if (content.empty())
            return "";
        const util::JSON document = util::JSON::parse(content);
        const util::JSON& hashes = document["hashes"];
        hashes.checkType(util::JSON::Type::Object);
        const util::JSON* hash = hashes.tryGet(serviceKey);
        return hash ? hash->getString() : std::string();
    }
    catch (const std::exception&)
    {
        // A damaged file reads like a hash that was never stored, so the caller goes on without a
        // known version.
        return "";
    }
}

void storeHash(const std::string& fileName, const std::string& serviceKey, const std::string& hash)
{
    std::lock_guard<std::recursive_mutex> lock(hashFileMutex());
    try
    {
        util::JSON document;
        {
            LocalStorage file(fileName);
            if (!file.getData().empty())
            {
                try
                {
                    document = util::JSON::parse(file.getData());
                }
                catch (const util::JSON::JSONException&)
                {
                    // Without this inner catch the outer one would end the call before the save,
                    // and a damaged file would never take a hash again. Starting from an empty
                    // document drops whatever the file held.
                    document = util::JSON();
                }
            }
        }
        if (util::JSON* hashes = document.tryGetObject("hashes"))
            (*hashes)[serviceKey] = util::JSON(hash);
        else
        {
            util::JSON fresh(util::JSON::Type::Object);
            fresh[serviceKey] = util::JSON(hash);
            document["hashes"] = std::move(fresh);
        }
        LocalStorage file(fileName);
        file.setData(document.toString(false));
        file.save();
    }
    catch (const std::exception&)
    {
    }
}

void removeHash(const std::string& fileName, const std::string& serviceKey)
{
    std::lock_guard<std::recursive_mutex> lock(hashFileMutex());
    try
    {
        LocalStorage file(fileName);
        if (file.getData().empty())
            return;
        // Unlike in storeHash, a file that does not parse is left as it is: the exception skips
        // the save.
        util::JSON document = util::JSON::parse(file.getData());
        util::JSON* hashes = document.tryGetObject("hashes");
        if (!hashes)
            return;
        hashes->getObject().erase(serviceKey);
        file.setData(document.toString(false));
        file.save();
    }
    catch (const std::exception&)
    {
    }
}

} // namespace storage

} // namespace hxn
