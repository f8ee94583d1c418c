#include "Nimbrel/source/core/Hmac.h"

#include "Nimbrel/source/core/Digests.h"
#include "Nimbrel/source/core/ProtocolSettings.h"
#include "Vortel/modules/pf/Device.h"
#include "Vortel/modules/util/BaseN.h"
#include "Vortel/modules/util/Sha1.h"

#include <openssl/crypto.h>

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

std::string clientSignatureFromSalt(const std::string& clientSecret, const std::string& clientId,
                                    const std::string& saltHex)
{
    if (saltHex.size() != 40)
        return {};
    std::string saltBytes;
    try
    {
        saltBytes = util::BaseN<1, 2>::decode(saltHex);
    }
    catch (const std::exception&)
    {
        return {};
    }
    if (saltBytes.size() != 20)
        return {};
    Sha1Hasher hasher;
    uint8_t key[20];
    hasher.reset();
    hasher.update(clientSecret.data(), clientSecret.size());
    hasher.update(saltBytes.data(), saltBytes.size());
    hasher.finish();
    hasher.copyDigest(key);
    for (int pass = 1; pass < protocol::kClientSignatureSha1Passes; ++pass)
    {
        hasher.reset();
        hasher.update(key, sizeof key);
        hasher.finish();
        hasher.copyDigest(key);
    }
    HmacSha1 mac;
    uint8_t digest[20];
    mac.compute(clientId.data(), int32_t(clientId.size()), key, int32_t(sizeof key), digest);
    OPENSSL_cleanse(key, sizeof key);
    return util::BaseN<1, 2>::encode(digest, sizeof digest);
}

std::pair<std::string, std::string> createClientSignature(const std::string& clientSecret,
                                                          const std::string& clientId)
{
    pf::UUID uuid;
    const std::string salt = util::sha1Hex(uuid.generate());
    return {clientSignatureFromSalt(clientSecret, clientId, salt), salt};
}

} // namespace hxn
