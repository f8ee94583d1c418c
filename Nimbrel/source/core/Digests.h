#pragma once
// The core's hash toolkit: SHA-1 (FIPS 180-4), HMAC-SHA1 (RFC 2104), MD5 (RFC 1321) and CRC-32 (IEEE
// 802.3, as zlib computes it). Each hasher serves one computation at a time and wipes what it held.
#include <cstddef>
#include <cstdint>
#include <string>

struct evp_md_ctx_st;

namespace hxn
{

class Sha1Hasher
{
public:
    Sha1Hasher();
    // Wipes the state and the digest.
    ~Sha1Hasher();
    Sha1Hasher(const Sha1Hasher&) = delete;
    Sha1Hasher& operator=(const Sha1Hasher&) = delete;

    void reset();
    void update(const void* bytes, size_t length);
    // Computes the digest and wipes the running state: the hasher must be reset before the next message.
    void finish();
    void copyDigest(uint8_t destination[20]) const;

protected:
    evp_md_ctx_st* m_context;
    uint8_t m_digest[20];
};

class HmacSha1 : public Sha1Hasher
{
public:
    HmacSha1();
    ~HmacSha1();
    // HMAC-SHA1(key, message) into the 20-byte destination. The message streams through the hasher, so
    // no length limit applies; negative lengths count as 0.
    void compute(const void* message, int32_t messageLength, const void* key, int32_t keyLength,
                 uint8_t destination[20]);

private:
    uint8_t m_keyBlock[64];
    uint8_t m_innerPad[64];
    uint8_t m_outerPad[64];
};

class Md5Hasher
{
public:
    Md5Hasher();
    ~Md5Hasher();
    Md5Hasher(const Md5Hasher&) = delete;
    Md5Hasher& operator=(const Md5Hasher&) = delete;

    void reset();
    void update(const void* bytes, size_t length);
    void finish();
    // 32 lower-case hexadecimal digits; empty before finish.
    std::string hexDigest() const;

private:
    evp_md_ctx_st* m_context;
    uint8_t m_digest[16];
    bool m_finished = false;
};

namespace Utils
{
// CRC-32 of the text's bytes; the empty text gives 0.
uint32_t crc32(const std::string& text);
} // namespace Utils

} // namespace hxn
