#include "reelwix/channel/CachedURLProtocol.h"

#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/String.h"
#include "Vortel/modules/pf/Device.h"
#include "reelwix/channel/ChannelConstants.h"

#include <openssl/evp.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <cstdlib>
#include <limits>

namespace reelwix
{

namespace
{

std::atomic<bool> g_registered{false};

} // namespace

bool isSystemVersionBelow6(const std::string& version)
{
    const char* text = version.c_str();
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // A version that does not read as a number reads as 0, as a floating-point read of it gives.
    return (end == text ? 0.0 : value) < 6.0;
}

bool isSystemVersionBelow6()
{
    pf::DeviceInfo device;
    return isSystemVersionBelow6(device.getOSVersion());
}

void registerCachedURLProtocol(bool registered)
{
    g_registered.store(registered);
}

bool isCachedURLProtocolRegistered()
{
    return g_registered.load();
}

bool canInitWithRequest(const std::string& url, const std::string& method,
                        const std::map<std::string, std::string>& properties,
                        const std::map<std::string, std::string>& headers)
{
    if (url.compare(0, 8, "https://") != 0 || properties.find(kCachedURLMarker) != properties.end() ||
        method != "GET")
        return false;
    for (const auto& [name, value] : headers)
        if (lang::toLower(name) == "tazel-access-token")
            return false;
    const size_t query = url.find('?');
    if (query != std::string::npos)
        for (const std::string& pair : lang::split(url.substr(query + 1), "&"))
            if (pair.compare(0, 12, "accessToken=") == 0)
                return false;
    return true;
}

uint64_t maxAge(const std::string& cacheControl)
{
    static const std::string kKey = "max-age=";
    const size_t at = cacheControl.find(kKey);
    if (at == std::string::npos)
        return 0;
    uint64_t value = 0;
    for (size_t i = at + kKey.size(); i < cacheControl.size() && cacheControl[i] != ','; ++i)
    {
        const char c = cacheControl[i];
        if (c < '0' || c > '9')
            break;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            return std::numeric_limits<uint64_t>::max();
        value = value * 10 + digit;
    }
    return value;
}

std::string cacheKeyForUrl(const std::string& url)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(url.data(), url.size(), digest, &size, EVP_md5(), nullptr) != 1)
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string key;
    key.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i)
    {
        key.push_back(kHex[digest[i] >> 4]);
        key.push_back(kHex[digest[i] & 0x0f]);
    }
    return key;
}

std::string cachePathForUrl(const std::string& url)
{
    std::string root = io::getCacheRoot();
    if (!root.empty() && root.back() != '/')
        root += '/';
    return root + cacheKeyForUrl(url);
}

bool shouldCacheResponse(const std::map<std::string, std::string>& headers, bool redirected)
{
    const auto found = headers.find("Cache-Control");
    return !redirected && found != headers.end() && maxAge(found->second) >= kCachedURLThresholdSeconds;
}

namespace
{

constexpr const char* kEntryMagic = "CURL1\n";

void putField(std::string& out, const std::string& field)
{
    out += std::to_string(field.size());
    out += ':';
    out += field;
    out += '\n';
}

bool takeField(const std::string& text, size_t& at, std::string& field)
{
    size_t size = 0;
    size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
    {
        if (++digits > 7) // no field of an entry within the limit needs more
            return false;
        size = size * 10 + static_cast<size_t>(text[at++] - '0');
    }
    if (digits == 0 || at >= text.size() || text[at] != ':')
        return false;
    ++at;
    if (size > text.size() - at || text.size() - at - size < 1 || text[at + size] != '\n')
        return false;
    field.assign(text, at, size);
    at += size + 1;
    return true;
}

bool takeNumber(const std::string& text, size_t& at, int64_t limit, int64_t& value)
{
    std::string field;
    if (!takeField(text, at, field) || field.empty() || field.size() > 9)
        return false;
    value = 0;
    for (char c : field)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= limit;
}

} // namespace

std::string serializeCachedURLEntry(const CachedURLEntry& entry)
{
    std::string out = kEntryMagic;
    putField(out, entry.url);
    putField(out, std::to_string(entry.status));
    putField(out, entry.contentType);
    putField(out, std::to_string(entry.headers.size()));
    for (const auto& [name, value] : entry.headers)
    {
        putField(out, name);
        putField(out, value);
    }
    putField(out, entry.body);
    return out;
}

bool parseCachedURLEntry(const std::string& text, CachedURLEntry& out)
{
    const std::string magic = kEntryMagic;
    if (text.size() > kCachedURLEntryLimit || text.compare(0, magic.size(), magic) != 0)
        return false;
    size_t at = magic.size();
    CachedURLEntry entry;
    int64_t status = 0;
    int64_t count = 0;
    if (!takeField(text, at, entry.url) || !takeNumber(text, at, 999, status) ||
        !takeField(text, at, entry.contentType) || !takeNumber(text, at, 100000, count))
        return false;
    entry.status = static_cast<int32_t>(status);
    for (int64_t i = 0; i < count; ++i)
    {
        std::string name;
        std::string value;
        if (!takeField(text, at, name) || !takeField(text, at, value))
            return false;
        entry.headers[name] = value;
    }
    if (!takeField(text, at, entry.body) || at != text.size())
        return false;
    out = std::move(entry);
    return true;
}

bool writeCachedURLEntry(const std::string& path, const CachedURLEntry& entry)
{
    const std::string text = serializeCachedURLEntry(entry);
    if (text.size() > kCachedURLEntryLimit)
        return false;
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.flush();
        if (!file)
        {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool readCachedURLEntry(const std::string& path, CachedURLEntry& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::string text;
    char buffer[65536];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0)
    {
        text.append(buffer, static_cast<size_t>(file.gcount()));
        if (text.size() > kCachedURLEntryLimit)
            break;
    }
    if (parseCachedURLEntry(text, out))
        return true;
    lang::log::print(kLogTag, __FILE__, "readCachedURLEntry", __LINE__, lang::log::WARNING,
                     "CachedURLProtocol: ignoring a damaged cache entry");
    return false;
}

} // namespace reelwix
