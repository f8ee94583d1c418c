// System.Security.Cryptography over OpenSSL: SHA-1 and MD5 digests, PBKDF2 with HMAC-SHA1
// (Rfc2898DeriveBytes), AES in CBC mode with PKCS#7 padding; and System.IO.MemoryStream.
#pragma once

#include "platform/runtime/Corlib.h"

namespace rt
{

struct CryptographicException : SystemException // System.Security.Cryptography
{
};

// SHA1 / MD5 hashers (HashAlgorithm.ComputeHash); the objects hold no state between calls.
struct SHA1 : Object
{
    static SHA1* Create();
    Array<uint8_t>* ComputeHash(Array<uint8_t>* buffer);
    Array<uint8_t>* ComputeHashRange(Array<uint8_t>* buffer, int32_t offset, int32_t count);
    static Class* RtInstantiate();
};
struct FileStream;
struct MD5 : Object
{
    static MD5* Create();
    Array<uint8_t>* ComputeHash(Array<uint8_t>* buffer);
    // The digest of the stream's bytes from its position to its end, read in pieces of 1 MiB.
    Array<uint8_t>* ComputeHashStream(FileStream* stream);
    static Class* RtInstantiate();
};

// PBKDF2-HMAC-SHA1 (RFC 2898). Successive GetBytes calls continue one output stream, so
// GetBytes(32) then GetBytes(16) give bytes 0..31 and 32..47 of the derived key.
struct Rfc2898DeriveBytes : Object
{
    Array<uint8_t>* m_password; // "password"
    Array<uint8_t>* m_salt;     // "salt"
    int32_t m_iterations;       // "iterations"
    int32_t m_position;         // "position": bytes handed out so far

    // The salt must have at least 8 bytes and the iteration count must be positive
    // (ArgumentException / ArgumentOutOfRangeException).
    static Rfc2898DeriveBytes* Create(Array<uint8_t>* password, Array<uint8_t>* salt, int32_t iterations);
    static Rfc2898DeriveBytes* CreateFromString(String* password, Array<uint8_t>* salt, int32_t iterations);
    Array<uint8_t>* GetBytes(int32_t count);
    void Reset() { m_position = 0; }
    static Class* RtInstantiate();
};

// PBKDF2-HMAC-SHA1 of `length` bytes without the class's salt-length rule.
Array<uint8_t>* Pbkdf2HmacSha1(Array<uint8_t>* password, Array<uint8_t>* salt, int32_t iterations,
                               int32_t length);

// AES (128/192/256-bit keys, 16-byte IV), CBC with PKCS#7 padding.
namespace Aes
{
Array<uint8_t>* EncryptCbc(Array<uint8_t>* key, Array<uint8_t>* iv, Array<uint8_t>* plain);
// Bad padding, a length that is not a multiple of 16, or an empty input raise
// CryptographicException.
Array<uint8_t>* DecryptCbc(Array<uint8_t>* key, Array<uint8_t>* iv, Array<uint8_t>* cipher);
} // namespace Aes

// System.IO.SeekOrigin
enum class SeekOrigin : int32_t
{
    Begin = 0,
    Current = 1,
    End = 2,
};

// System.IO.MemoryStream: growable unless made over a given array.
struct MemoryStream : Object
{
    Array<uint8_t>* m_buffer; // "_buffer"
    int32_t m_length;         // "_length"
    int32_t m_position;       // "_position"
    bool m_expandable;        // "_expandable"
    bool m_writable;          // "_writable"
    bool m_isOpen;            // "_isOpen"

    void Ctor();
    void CtorCapacity(int32_t capacity);
    void CtorBuffer(Array<uint8_t>* buffer, bool writable = true); // fixed size
    // NewObject<MemoryStream>(capacity) / (buffer[, writable])
    void Ctor(int32_t capacity) { CtorCapacity(capacity); }
    void Ctor(Array<uint8_t>* buffer, bool writable = true) { CtorBuffer(buffer, writable); }
    int64_t get_Length();
    void SetLength(int64_t value);
    int64_t get_Position();
    void set_Position(int64_t value);
    int32_t get_Capacity();
    bool get_CanRead() { return m_isOpen; }
    bool get_CanWrite() { return m_isOpen && m_writable; }
    bool get_CanSeek() { return m_isOpen; }
    int32_t Read(Array<uint8_t>* buffer, int32_t offset, int32_t count);
    int32_t ReadByte(); // -1 at the end
    void Write(Array<uint8_t>* buffer, int32_t offset, int32_t count);
    void WriteByte(uint8_t value);
    int64_t Seek(int64_t offset, SeekOrigin origin);
    Array<uint8_t>* ToArray(); // also after Close
    Array<uint8_t>* GetBuffer();
    void WriteTo(MemoryStream* other);
    void Flush() {}
    void Close() { m_isOpen = false; }
    void Dispose() { Close(); }
    static Class* RtInstantiate();

private:
    void CheckOpen();
    void EnsureCapacity(int64_t size);
};

void RegisterCryptoClasses();

} // namespace rt
