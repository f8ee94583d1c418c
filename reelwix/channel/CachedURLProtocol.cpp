#include "reelwix/channel/CachedURLProtocol.h"

#include "Vortel/modules/pf/Device.h"

#include <openssl/evp.h>

#include <atomic>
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
                        const std::map<std::string, std::string>& properties)
{
    return url.compare(0, 8, "https://") == 0 && properties.find(kCachedURLMarker) == properties.end() &&
           method == "GET";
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

} // namespace reelwix
