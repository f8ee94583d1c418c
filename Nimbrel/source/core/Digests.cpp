/*
 * Wraps OpenSSL's digest contexts and zlib's CRC. The hashers run as reset, update, finish, then
 * read the digest; constructors do the first reset. HmacSha1 drives its inherited SHA-1 state
 * through up to three such rounds, and Md5Hasher alone keeps a flag that guards against calls out
 * of order.
 */
#include "Nimbrel/source/core/Digests.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>
#include <new>

namespace hxn
{

namespace
{

// Fetched once; the digest objects are shared and immutable.
const EVP_MD* digestSha1()
{
    // A function-local static is initialised once even with several threads, and the fetched
    // object is kept for the life of the process.
    static const EVP_MD* md = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    return md;
}

const EVP_MD* digestMd5()
{
    static const EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return md;
}

EVP_MD_CTX* newContext()
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (!context)
        throw std::bad_alloc();
    return context;
}

} // namespace

Sha1Hasher::Sha1Hasher() : m_context(newContext()), m_digest{}
{
    reset();
}

Sha1Hasher::~Sha1Hasher()
{
    EVP_MD_CTX_free(m_context); // cleanses the running state
    OPENSSL_cleanse(m_digest, sizeof m_digest);
}

void Sha1Hasher::reset()
{
    EVP_DigestInit_ex(m_context, digestSha1(), nullptr);
}

void Sha1Hasher::update(const void* bytes, size_t length)
{
    // A length of 0 returns early, so a null pointer is allowed with it.
    if (length > 0)
        EVP_DigestUpdate(m_context, bytes, length);
}

void Sha1Hasher::finish()
{
    unsigned int size = 0;
    EVP_DigestFinal_ex(m_context, m_digest, &size);
    EVP_MD_CTX_reset(m_context);
}

void Sha1Hasher::copyDigest(uint8_t destination[20]) const
{
    std::memcpy(destination, m_digest, sizeof m_digest);
}

HmacSha1::HmacSha1() : m_keyBlock{}, m_innerPad{}, m_outerPad{} {}

HmacSha1::~HmacSha1()
{
    OPENSSL_cleanse(m_keyBlock, sizeof m_keyBlock);
    OPENSSL_cleanse(m_innerPad, sizeof m_innerPad);
    OPENSSL_cleanse(m_outerPad, sizeof m_outerPad);
}

// Uses the object's own hasher, so any hash in progress on it is lost, and one object must not
// compute on two threads at once.
void HmacSha1::compute(const void* message, int32_t messageLength, const void* key, int32_t keyLength,
                       uint8_t destination[20])
{
    const size_t messageSize = messageLength > 0 ? size_t(messageLength) : 0;
    const size_t keySize = keyLength > 0 ? size_t(keyLength) : 0;
    std::memset(m_keyBlock, 0, sizeof m_keyBlock);
    std::memset(m_innerPad, 0x36, sizeof m_innerPad);
    std::memset(m_outerPad, 0x5c, sizeof m_outerPad);
    // A key of up to 64 bytes is used as it is, padded with zeros. A 65-byte key is replaced by
    // its 20-byte digest, and the remaining 44 bytes stay 0 from the memset.
    if (keySize <= sizeof m_keyBlock)
    {
        if (keySize > 0)
            std::memcpy(m_keyBlock, key, keySize);
    }
    else
    {
        reset();
        update(key, keySize);
        finish();
        copyDigest(m_keyBlock);
    }
    for (size_t i = 0; i < sizeof m_keyBlock; ++i)
    {
        m_innerPad[i] ^= m_keyBlock[i];
        m_outerPad[i] ^= m_keyBlock[i];
    }
    // The inner digest needs its own buffer, because the outer round overwrites m_digest.
    uint8_t inner[20];
    reset();
    update(m_innerPad, sizeof m_innerPad);
    update(message, messageSize);
    finish();
    copyDigest(inner);
    reset();
    update(m_outerPad, sizeof m_outerPad);
    update(inner, sizeof inner);
    finish();
    copyDigest(destination);
    OPENSSL_cleanse(inner, sizeof inner);
}

Md5Hasher::Md5Hasher() : m_context(newContext()), m_digest{}
{
    reset();
}

Md5Hasher::~Md5Hasher()
{
    EVP_MD_CTX_free(m_context);
    OPENSSL_cleanse(m_digest, sizeof m_digest);
}

void Md5Hasher::reset()
{
    EVP_DigestInit_ex(m_context, digestMd5(), nullptr);
    m_finished = false;
}

void Md5Hasher::update(const void* bytes, size_t length)
{
    // Input after finish() is dropped until reset(), since the context no longer holds a running
    // digest.
    if (length > 0 && !m_finished)
        EVP_DigestUpdate(m_context, bytes, length);
}

void Md5Hasher::finish()
{
    // A second call would finalise an emptied context and spoil the digest, so it does nothing.
    if (m_finished)
        return;
    unsigned int size = 0;
    EVP_DigestFinal_ex(m_context, m_digest, &size);
    EVP_MD_CTX_reset(m_context);
    m_finished = true;
}

std::string Md5Hasher::hexDigest() const
{
    if (!m_finished)
        return {};
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (const uint8_t byte : m_digest)
    {
        // High half first: 0xa7 gives "a", then "7".
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

uint32_t Utils::crc32(const std::string& text)
{
    uLong crc = ::crc32(0L, Z_NULL, 0);
    const auto* bytes = reinterpret_cast<const Bytef*>(text.data());
    size_t left = text.size();
    while (left > 0)
    {
        // zlib takes the length as a uInt, which can be narrower than size_t, so long texts go in
        // pieces of at most 1 GiB: 2.5 GiB takes three calls, each continuing from the last crc.
        const uInt chunk = left > (1u << 30) ? (1u << 30) : uInt(left);
        crc = ::crc32(crc, bytes, chunk);
        bytes += chunk;
        left -= chunk;
    }
    return uint32_t(crc);
}

} // namespace hxn
