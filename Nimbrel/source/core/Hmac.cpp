#include "Nimbrel/source/core/Hmac.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace hxn
{

std::string hmacSha256(const std::string& key, const std::string& message)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    static const unsigned char empty = 0;
    const void* keyBytes = key.empty() ? &empty : static_cast<const void*>(key.data());
    const unsigned char* data =
        message.empty() ? &empty : reinterpret_cast<const unsigned char*>(message.data());
    if (!HMAC(EVP_sha256(), keyBytes, static_cast<int>(key.size()), data, message.size(), digest, &length))
        return std::string();
    return std::string(reinterpret_cast<const char*>(digest), length);
}

} // namespace hxn
