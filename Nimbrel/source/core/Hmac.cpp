#include "Nimbrel/source/core/Hmac.h"

#include "Nimbrel/source/core/Digests.h"
#include "Nimbrel/source/core/ProtocolSettings.h"
#include "Vortel/modules/pf/Device.h"
#include "Vortel/modules/util/BaseN.h"
#include "Vortel/modules/util/Sha1.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace hxn
{

namespace
{

// SHA-256 fetched once from the library's default provider. The one-shot HMAC fetches its MAC and its
// digest anew on every call, which costs more than hashing a request's text; the SDK signs every request.
struct FetchedDigest
{
    std::mutex lock;
    EVP_MD* md = nullptr;
    bool gone = false; // released at exit: later calls take the one-shot path
};

FetchedDigest& fetchedSha256()
{
    static FetchedDigest* fetched = new FetchedDigest; // requests may still be signed while statics go
    return *fetched;
}

void releaseSha256()
{
    FetchedDigest& f = fetchedSha256();
    std::lock_guard<std::mutex> guard(f.lock);
    EVP_MD_free(f.md);
    f.md = nullptr;
    f.gone = true;
}

// A counted reference to the fetched digest, or null when it cannot be had.
EVP_MD* acquireSha256()
{
    FetchedDigest& f = fetchedSha256();
    std::lock_guard<std::mutex> guard(f.lock);
    if (f.md == nullptr && !f.gone)
    {
        f.md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        // The fetch started the library, which set its own clean-up at exit first; handlers run in the
        // reverse order, so this one lets go of the digest before the library goes.
        if (f.md != nullptr && std::atexit(releaseSha256) != 0)
            f.gone = true; // cannot let go in time: keep it, but hand it out no more
    }
    if (f.md != nullptr && !f.gone && EVP_MD_up_ref(f.md) == 1)
        return f.md;
    return nullptr;
}

// HMAC (RFC 2104) over a fetched SHA-256: 64-byte blocks, a longer key hashed first.
bool hmacWithDigest(const EVP_MD* md, const std::string& key, const std::string& message, unsigned char* out)
{
    constexpr size_t kBlock = 64;
    unsigned char block[kBlock] = {};
    unsigned char pad[kBlock];
    unsigned char inner[EVP_MAX_MD_SIZE];
    unsigned int innerLength = 0;
    unsigned int outLength = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx != nullptr;
    if (ok && key.size() > kBlock)
        ok = EVP_Digest(key.data(), key.size(), block, nullptr, md, nullptr) == 1;
    else if (!key.empty())
        std::memcpy(block, key.data(), key.size());
    for (size_t i = 0; i < kBlock; ++i)
        pad[i] = block[i] ^ 0x36;
    ok = ok && EVP_DigestInit_ex2(ctx, md, nullptr) == 1 && EVP_DigestUpdate(ctx, pad, kBlock) == 1 &&
         EVP_DigestUpdate(ctx, message.data(), message.size()) == 1 &&
         EVP_DigestFinal_ex(ctx, inner, &innerLength) == 1;
    for (size_t i = 0; i < kBlock; ++i)
        pad[i] = block[i] ^ 0x5c;
    ok = ok && EVP_DigestInit_ex2(ctx, md, nullptr) == 1 && EVP_DigestUpdate(ctx, pad, kBlock) == 1 &&
         EVP_DigestUpdate(ctx, inner, innerLength) == 1 && EVP_DigestFinal_ex(ctx, out, &outLength) == 1 &&
         outLength == 32;
    EVP_MD_CTX_free(ctx);
    OPENSSL_cleanse(block, sizeof block);
    OPENSSL_cleanse(pad, sizeof pad);
    OPENSSL_cleanse(inner, sizeof inner);
    return ok;
}

} // namespace

std::string hmacSha256(const std::string& key, const std::string& message)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    if (EVP_MD* md = acquireSha256())
    {
        const bool ok = hmacWithDigest(md, key, message, digest);
        EVP_MD_free(md);
        if (ok)
            return std::string(reinterpret_cast<const char*>(digest), 32);
    }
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
