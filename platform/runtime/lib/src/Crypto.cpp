/*
 * Implements the managed cryptography classes over OpenSSL, plus the in-memory stream. Digests,
 * key derivation and AES-CBC each check their arguments first, raise the managed exception for bad
 * ones, and turn an OpenSSL failure they detect into CryptographicException. Rfc2898DeriveBytes
 * remembers how far its output has been read, so successive GetBytes calls continue one byte
 * stream. MemoryStream keeps an array, a length and a position: writes first ask for capacity,
 * then fill any gap with zeros, then copy.
 */
#include "platform/runtime/lib/Crypto.h"
#include "platform/runtime/lib/Files.h"

#include "platform/runtime/lib/src/LibInternal.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Encoding.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <string>

namespace rt
{

namespace
{
// The message goes in as an argument to "%s", so a percent sign in it is not taken for a format.
// Being noreturn, it also lets AesCipher end its default case without a return value.
[[noreturn]] void RaiseCrypto(const char* message)
{
    detail::RaiseLibException("System.Security.Cryptography", "CryptographicException", "%s", message);
}

// The algorithms are fetched once: an implicit fetch through EVP_sha1() and kin takes the provider
// store's lock on every digest, which costs as much as hashing a few hundred bytes.
const EVP_MD* FetchedSha1()
{
    // Fetched on the first call and kept for the life of the process. If the fetch gives null,
    // that result is kept as well, and each call falls back to the built-in EVP_sha1().
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    return md != nullptr ? md : EVP_sha1();
}

const EVP_MD* FetchedMd5()
{
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return md != nullptr ? md : EVP_md5();
}

Array<uint8_t>* Digest(const EVP_MD* md, const uint8_t* data, size_t size)
{
    // Large enough for any digest OpenSSL offers; n receives the real size, 20 bytes for SHA-1 and
    // 16 for MD5, and only that many are returned.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(data, size, out, &n, md, nullptr) != 1)
        RaiseCrypto("The hash could not be computed.");
    return ByteArray(out, n);
}

// Shared by the hashing and stream methods that take part of an array. On return, offset and count
// are non-negative and the range lies inside the buffer, so callers may do pointer arithmetic
// without further tests.
void CheckRange(Array<uint8_t>* buffer, int32_t offset, int32_t count)
{
    if (!buffer)
        RaiseArgumentNullException("buffer");
    if (offset < 0)
        RaiseArgumentOutOfRangeException("offset", "Non-negative number required.");
    if (count < 0)
        RaiseArgumentOutOfRangeException("count", "Non-negative number required.");
    // Written as a subtraction because offset + count could overflow, while Length() - count
    // cannot once count is known to be non-negative. With 10 bytes, offset 8 and count 3 fail (8 >
    // 7); offset 10 and count 0 pass as an empty range.
    if (offset > buffer->Length() - count)
        RaiseArgumentException(nullptr,
                               "Offset and length were out of bounds for the array or count is greater "
                               "than the number of elements from index to the end of the source "
                               "collection.");
}

// Lets unique_ptr free the cipher context on every way out of RunCipher, including the raised
// exceptions.
struct CipherCtxDeleter
{
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Checks key and IV and picks the variant by key length: 16, 24 or 32 bytes give AES-128, AES-192
// or AES-256.
const EVP_CIPHER* AesCipher(Array<uint8_t>* key, Array<uint8_t>* iv)
{
    if (!key)
        RaiseArgumentNullException("key");
    if (!iv)
        RaiseArgumentNullException("iv");
    // CBC mixes the IV into the first block, so it has to be exactly one AES block, 16 bytes,
    // whatever the key size.
    if (iv->Length() != 16)
        RaiseCrypto("Specified initialization vector (IV) does not match the block size for this algorithm.");
    switch (key->Length())
    {
    case 16:
        return EVP_aes_128_cbc();
    case 24:
        return EVP_aes_192_cbc();
    case 32:
        return EVP_aes_256_cbc();
    default:
        RaiseCrypto("Specified key is not a valid size for this algorithm.");
    }
}

// Both directions share this path, and `encrypt` selects between them. OpenSSL's default block
// padding stays on: encrypting 5 bytes gives 16, and encrypting 16 gives 32, since a full block of
// padding is then added.
Array<uint8_t>* RunCipher(Array<uint8_t>* key, Array<uint8_t>* iv, Array<uint8_t>* input, bool encrypt)
{
    // Comes first because it also rejects a null key or IV, which are dereferenced further down.
    const EVP_CIPHER* cipher = AesCipher(key, iv);
    if (!input)
        RaiseArgumentNullException("inputBuffer");
    // Padded ciphertext is never empty and always fills whole blocks, so other lengths are refused
    // before OpenSSL sees them. Plaintext may have any length.
    if (!encrypt && (input->Length() == 0 || input->Length() % 16 != 0))
        RaiseCrypto(input->Length() == 0 ? "The input data is empty."
                                         : "The input data is not a complete block.");
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key->Data(), iv->Data(), encrypt ? 1 : 0) != 1)
        RaiseCrypto("The cipher could not be initialised.");
    // Two blocks more than the input: the update may write up to one block beyond its input size,
    // and the final step adds at most one more.
    std::string out(static_cast<size_t>(input->Length()) + 32, '\0');
    int n1 = 0, n2 = 0;
    unsigned char* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &n1, input->Data(), input->Length()) != 1)
        RaiseCrypto("The cipher failed.");
    // Appends the padded last block when encrypting. When decrypting it checks and strips the
    // padding, so this is where a wrong key or damaged data usually shows up.
    if (EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1)
        RaiseCrypto("Padding is invalid and cannot be removed.");
    // n1 + n2 is the real output size; the spare room at the end of `out` is cut off.
    return ByteArray(out.data(), static_cast<size_t>(n1 + n2));
}
} // namespace

// --- digests ---------------------------------------------------------------------------------

SHA1* SHA1::Create()
{
    return New<SHA1>();
}
Array<uint8_t>* SHA1::ComputeHash(Array<uint8_t>* buffer)
{
    if (!buffer)
        RaiseArgumentNullException("buffer");
    return Digest(FetchedSha1(), buffer->Data(), static_cast<size_t>(buffer->Length()));
}
// Hashes only the chosen part, without copying it out first. Managed code sees this as an overload
// of ComputeHash.
Array<uint8_t>* SHA1::ComputeHashRange(Array<uint8_t>* buffer, int32_t offset, int32_t count)
{
    CheckRange(buffer, offset, count);
    return Digest(FetchedSha1(), buffer->Data() + offset, static_cast<size_t>(count));
}
Class* SHA1::RtInstantiate()
{
    static Class* const s_class =
        ClassBuilder<SHA1>(GetCorlib(), "System.Security.Cryptography", "SHA1", TypeAttr::Public)
            .TORVO_RT_METHOD(SHA1, Create)
            .TORVO_RT_METHOD(SHA1, ComputeHash)
            .method<&SHA1::ComputeHashRange>("ComputeHash")
            .Commit();
    return s_class;
}

MD5* MD5::Create()
{
    return New<MD5>();
}
Array<uint8_t>* MD5::ComputeHash(Array<uint8_t>* buffer)
{
    if (!buffer)
        RaiseArgumentNullException("buffer");
    return Digest(FetchedMd5(), buffer->Data(), static_cast<size_t>(buffer->Length()));
}
// Hashes from the stream's current position to its end in pieces, so memory use does not grow with
// the stream. The stream is left open, standing at the end.
Array<uint8_t>* MD5::ComputeHashStream(FileStream* stream)
{
    if (!stream)
        RaiseArgumentNullException("inputStream");
    // One piece of 1,048,576 bytes, reused for every read.
    Array<uint8_t>* piece = NewArray<uint8_t>(1 << 20);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, FetchedMd5(), nullptr);
    try
    {
        // A read may return fewer bytes than asked, so only n bytes are hashed each round; zero
        // ends the loop.
        for (int32_t n; (n = stream->Read(piece, 0, piece->Length())) > 0;)
            EVP_DigestUpdate(context, piece->Data(), static_cast<size_t>(n));
    }
    catch (...)
    {
        // Read can raise, and the context is a raw pointer that nothing else would free. The
        // exception then carries on to the caller.
        EVP_MD_CTX_free(context);
        throw;
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, out, &length);
    EVP_MD_CTX_free(context);
    Array<uint8_t>* digest = NewArray<uint8_t>(static_cast<int32_t>(length));
    std::memcpy(digest->Data(), out, length);
    return digest;
}

Class* MD5::RtInstantiate()
{
    static Class* const s_class =
        ClassBuilder<MD5>(GetCorlib(), "System.Security.Cryptography", "MD5", TypeAttr::Public)
            .TORVO_RT_METHOD(MD5, Create)
            .TORVO_RT_METHOD(MD5, ComputeHash)
            .method<&MD5::ComputeHashStream>("ComputeHash")
            .Commit();
    return s_class;
}

// --- PBKDF2 ----------------------------------------------------------------------------------

Rfc2898DeriveBytes* Rfc2898DeriveBytes::Create(Array<uint8_t>* password, Array<uint8_t>* salt,
                                               int32_t iterations)
{
    if (!password)
        RaiseArgumentNullException("password");
    if (!salt)
        RaiseArgumentNullException("salt");
    if (salt->Length() < 8)
        RaiseArgumentException("salt", "Salt is not at least eight bytes.");
    if (iterations <= 0)
        RaiseArgumentOutOfRangeException("iterations", "Positive number required.");
    Rfc2898DeriveBytes* d = New<Rfc2898DeriveBytes>();
    // Password and salt are copied, so a caller that later overwrites its own arrays does not
    // change the bytes still to be derived.
    d->m_password = ByteArray(password->Data(), static_cast<size_t>(password->Length()));
    d->m_salt = ByteArray(salt->Data(), static_cast<size_t>(salt->Length()));
    d->m_iterations = iterations;
    return d;
}
// The password's UTF-8 bytes are what is derived from. Null is caught here, before the encoder is
// called; the remaining checks are left to Create.
Rfc2898DeriveBytes* Rfc2898DeriveBytes::CreateFromString(String* password, Array<uint8_t>* salt,
                                                         int32_t iterations)
{
    if (!password)
        RaiseArgumentNullException("password");
    return Create(Encoding::get_UTF8()->GetBytes(password), salt, iterations);
}
Array<uint8_t>* Rfc2898DeriveBytes::GetBytes(int32_t count)
{
    if (count <= 0)
        RaiseArgumentOutOfRangeException("cb", "Positive number required.");
    // Keeps total below from overflowing: the bytes already handed out and the new ones together
    // must fit in an int32.
    if (count > INT32_MAX - m_position)
        RaiseArgumentOutOfRangeException("cb", "Too many bytes requested.");
    // The stream is the PBKDF2 output of the whole length so far; hand out the new part.
    const int32_t total = m_position + count;
    // PBKDF2 is run from the start each time, so later calls cost more. After GetBytes(20),
    // GetBytes(12) derives 32 bytes and returns bytes 20 to 31, just as one GetBytes(32) would
    // have placed them.
    std::string out(static_cast<size_t>(total), '\0');
    if (PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(m_password->Data()), m_password->Length(),
                               m_salt->Data(), m_salt->Length(), m_iterations, total,
                               reinterpret_cast<unsigned char*>(out.data())) != 1)
        RaiseCrypto("The key could not be derived.");
    Array<uint8_t>* r = ByteArray(out.data() + m_position, static_cast<size_t>(count));
    // Moved only after everything has succeeded, so a failed call does not skip part of the
    // stream.
    m_position = total;
    return r;
}
Class* Rfc2898DeriveBytes::RtInstantiate()
{
    using D = Rfc2898DeriveBytes;
    static Class* const s_class =
        ClassBuilder<D>(GetCorlib(), "System.Security.Cryptography", "Rfc2898DeriveBytes", TypeAttr::Public)
            .field("password", &D::m_password, FieldAttr::Private)
            .field("salt", &D::m_salt, FieldAttr::Private)
            .field("iterations", &D::m_iterations, FieldAttr::Private)
            .field("position", &D::m_position, FieldAttr::Private)
            .TORVO_RT_METHOD(D, GetBytes)
            .TORVO_RT_METHOD(D, Reset)
            .Commit();
    return s_class;
}

// One-shot derivation with no position to remember: equal arguments give equal bytes on every
// call. It writes straight into the result array and, unlike Create, sets no minimum salt length.
Array<uint8_t>* Pbkdf2HmacSha1(Array<uint8_t>* password, Array<uint8_t>* salt, int32_t iterations,
                               int32_t length)
{
    if (!password)
        RaiseArgumentNullException("password");
    if (!salt)
        RaiseArgumentNullException("salt");
    if (iterations <= 0)
        RaiseArgumentOutOfRangeException("iterations", "Positive number required.");
    if (length <= 0)
        RaiseArgumentOutOfRangeException("length", "Positive number required.");
    Array<uint8_t>* out = NewArray<uint8_t>(length);
    if (PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(password->Data()), password->Length(),
                               salt->Data(), salt->Length(), iterations, length, out->Data()) != 1)
        RaiseCrypto("The key could not be derived.");
    return out;
}

// --- AES -------------------------------------------------------------------------------------

namespace Aes
{
Array<uint8_t>* EncryptCbc(Array<uint8_t>* key, Array<uint8_t>* iv, Array<uint8_t>* plain)
{
    return RunCipher(key, iv, plain, true);
}
Array<uint8_t>* DecryptCbc(Array<uint8_t>* key, Array<uint8_t>* iv, Array<uint8_t>* cipher)
{
    return RunCipher(key, iv, cipher, false);
}
} // namespace Aes

// --- MemoryStream ----------------------------------------------------------------------------

void MemoryStream::Ctor()
{
    m_expandable = true;
    m_writable = true;
    m_isOpen = true;
}
void MemoryStream::CtorCapacity(int32_t capacity)
{
    if (capacity < 0)
        RaiseArgumentOutOfRangeException("capacity", "Non-negative number required.");
    Ctor();
    // Only the capacity is set; the length stays 0, so there is nothing to read yet.
    m_buffer = NewArray<uint8_t>(capacity);
}
void MemoryStream::CtorBuffer(Array<uint8_t>* buffer, bool writable)
{
    if (!buffer)
        RaiseArgumentNullException("buffer");
    // Wraps the caller's array without a copy, so writes show up in it. m_expandable is not set,
    // so the stream cannot grow past the array, and its whole content counts as length from the
    // start.
    m_buffer = buffer;
    m_length = buffer->Length();
    m_writable = writable;
    m_isOpen = true;
}
void MemoryStream::CheckOpen()
{
    if (!m_isOpen)
        detail::RaiseLibException("System", "ObjectDisposedException", "Cannot access a closed Stream.");
}
// Makes room for `size` bytes but leaves length and position alone. It may replace m_buffer, so a
// data pointer taken before the call must not be used after it.
void MemoryStream::EnsureCapacity(int64_t size)
{
    // Takes int64 so that callers can pass position plus count unclipped and have the overflow
    // caught here.
    if (size > INT32_MAX)
        detail::RaiseLibException("System.IO", "IOException", "Stream was too long.");
    const int32_t capacity = get_Capacity();
    if (size <= capacity)
        return;
    if (!m_expandable)
        RaiseNotSupportedException("Memory stream is not expandable.");
    // Doubles, with a floor of 256 and the requested size as a minimum. From capacity 0 a request
    // for 10 gives 256; from 256, a request for 300 gives 512 and one for 1000 gives 1000. The
    // 64-bit type lets the doubling pass INT32_MAX before it is clamped.
    int64_t c = capacity < 256 ? 256 : static_cast<int64_t>(capacity) * 2;
    if (c < size)
        c = size;
    if (c > INT32_MAX)
        c = INT32_MAX;
    Array<uint8_t>* a = NewArray<uint8_t>(static_cast<int32_t>(c));
    if (m_length > 0)
        std::memcpy(a->Data(), m_buffer->Data(), static_cast<size_t>(m_length));
    m_buffer = a;
}
int64_t MemoryStream::get_Length()
{
    CheckOpen();
    return m_length;
}
void MemoryStream::SetLength(int64_t value)
{
    CheckOpen();
    if (!m_writable)
        RaiseNotSupportedException("Stream does not support writing.");
    if (value < 0 || value > INT32_MAX)
        RaiseArgumentOutOfRangeException("value",
                                         "Stream length must be non-negative and less than 2^31 - 1.");
    EnsureCapacity(value);
    // The bytes beyond the old length may be leftovers. After writing 10 bytes, SetLength(4) and
    // then SetLength(10), bytes 4 to 9 must read as zero.
    if (value > m_length)
        std::memset(m_buffer->Data() + m_length, 0, static_cast<size_t>(value - m_length));
    m_length = static_cast<int32_t>(value);
    // Shortening pulls the position back to the new end, so a following write continues there and
    // leaves no gap.
    if (m_position > m_length)
        m_position = m_length;
}
int64_t MemoryStream::get_Position()
{
    CheckOpen();
    return m_position;
}
void MemoryStream::set_Position(int64_t value)
{
    CheckOpen();
    if (value < 0 || value > INT32_MAX)
        RaiseArgumentOutOfRangeException("value", "Non-negative number required.");
    // A position beyond the length is allowed and changes nothing by itself: reads there give 0
    // bytes, and the next write fills the gap.
    m_position = static_cast<int32_t>(value);
}
int32_t MemoryStream::get_Capacity()
{
    return m_buffer ? m_buffer->Length() : 0;
}
int32_t MemoryStream::Read(Array<uint8_t>* buffer, int32_t offset, int32_t count)
{
    CheckRange(buffer, offset, count);
    CheckOpen();
    // Negative when the position lies past the end. The n <= 0 exit covers that and the empty
    // stream, whose buffer may be null, before any copying.
    int32_t n = m_length - m_position;
    if (n > count)
        n = count;
    if (n <= 0)
        return 0;
    std::memcpy(buffer->Data() + offset, m_buffer->Data() + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}
int32_t MemoryStream::ReadByte()
{
    CheckOpen();
    if (m_position >= m_length)
        return -1;
    // The byte widens to 0 to 255, so no data value can be mistaken for the -1 that marks the end.
    return m_buffer->Data()[m_position++];
}
void MemoryStream::Write(Array<uint8_t>* buffer, int32_t offset, int32_t count)
{
    CheckRange(buffer, offset, count);
    CheckOpen();
    if (!m_writable)
        RaiseNotSupportedException("Stream does not support writing.");
    const int64_t end = static_cast<int64_t>(m_position) + count;
    EnsureCapacity(end);
    // Clears the gap left by a position past the end. With length 4 and position 10, writing 3
    // bytes zeroes 4 to 9, puts the data at 10 to 12 and makes the length 13.
    if (m_position > m_length)
        std::memset(m_buffer->Data() + m_length, 0, static_cast<size_t>(m_position - m_length));
    // memmove rather than memcpy, because the source can be this stream's own buffer, as when
    // WriteTo is given the same stream.
    std::memmove(m_buffer->Data() + m_position, buffer->Data() + offset, static_cast<size_t>(count));
    m_position = static_cast<int32_t>(end);
    // Overwriting inside the stream keeps the length; only a write that passes the end extends it.
    if (m_position > m_length)
        m_length = m_position;
}
void MemoryStream::WriteByte(uint8_t value)
{
    // Wraps the byte in an array so that the checks, growth and gap filling of Write apply
    // unchanged.
    auto* one = NewArray<uint8_t>(1);
    one->Data()[0] = value;
    Write(one, 0, 1);
}
// Works out the target in 64 bits and stores it only after the range checks, so a refused seek
// leaves the position where it was. With length 100, offset -4 from End gives 96.
int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin)
{
    CheckOpen();
    int64_t base;
    switch (origin)
    {
    case SeekOrigin::Begin:
        base = 0;
        break;
    case SeekOrigin::Current:
        base = m_position;
        break;
    case SeekOrigin::End:
        base = m_length;
        break;
    default:
        RaiseArgumentException("loc", "Invalid seek origin.");
    }
    const int64_t p = base + offset;
    if (p < 0)
        detail::RaiseLibException("System.IO", "IOException",
                                  "An attempt was made to move the position before the "
                                  "beginning of the stream.");
    if (p > INT32_MAX)
        RaiseArgumentOutOfRangeException("offset",
                                         "Stream length must be non-negative and less than 2^31 - 1.");
    m_position = static_cast<int32_t>(p);
    return p;
}
// A copy of exactly the written length, independent of the position. There is no open check, so it
// also answers when m_isOpen is false.
Array<uint8_t>* MemoryStream::ToArray()
{
    return ByteArray(m_buffer ? m_buffer->Data() : nullptr, static_cast<size_t>(m_length));
}
// The live array, not a copy, and often longer than the content: after one small write to a
// default stream it has 256 bytes. Growth replaces it, so an array fetched earlier can go stale.
Array<uint8_t>* MemoryStream::GetBuffer()
{
    if (!m_buffer)
        m_buffer = NewArray<uint8_t>(0);
    return m_buffer;
}
void MemoryStream::WriteTo(MemoryStream* other)
{
    CheckOpen();
    // Sends the content from the start, whatever the position, and does not move this stream's own
    // position. GetBuffer turns a null buffer into an empty array, which the null check in Write
    // would otherwise reject.
    NullCheck(other)->Write(GetBuffer(), 0, m_length);
}
Class* MemoryStream::RtInstantiate()
{
    using M = MemoryStream;
    // The three constructors become overloads told apart by their parameters.
    static Class* const s_class =
        ClassBuilder<M>(GetCorlib(), "System.IO", "MemoryStream", TypeAttr::Public | TypeAttr::Serializable)
            .implements<IDisposable>()
            .field("_buffer", &M::m_buffer, FieldAttr::Private)
            .field("_length", &M::m_length, FieldAttr::Private)
            .field("_position", &M::m_position, FieldAttr::Private)
            .field("_expandable", &M::m_expandable, FieldAttr::Private)
            .field("_writable", &M::m_writable, FieldAttr::Private)
            .field("_isOpen", &M::m_isOpen, FieldAttr::Private)
            .constructor<static_cast<void (M::*)()>(&M::Ctor)>()
            .constructor<&M::CtorCapacity>()
            .constructor<&M::CtorBuffer>()
            .TORVO_RT_METHOD(M, get_Length)
            .TORVO_RT_METHOD(M, SetLength)
            .TORVO_RT_METHOD(M, get_Position)
            .TORVO_RT_METHOD(M, set_Position)
            .TORVO_RT_METHOD(M, Read)
            .TORVO_RT_METHOD(M, ReadByte)
            .TORVO_RT_METHOD(M, Write)
            .TORVO_RT_METHOD(M, WriteByte)
            .TORVO_RT_METHOD(M, Seek)
            .TORVO_RT_METHOD(M, ToArray)
            .TORVO_RT_METHOD(M, GetBuffer)
            .TORVO_RT_METHOD(M, Flush)
            .TORVO_RT_METHOD(M, Close)
            .TORVO_RT_METHOD(M, Dispose, MethodAttr::Public | MethodAttr::Virtual | MethodAttr::Final)
            .Commit();
    return s_class;
}

// The exception and the enum are built right here, without the once-only static that guards the
// RtInstantiate of the four classes requested after them.
void RegisterCryptoClasses()
{
    ClassBuilder<CryptographicException, SystemException>(GetCorlib(), "System.Security.Cryptography",
                                                          "CryptographicException",
                                                          TypeAttr::Public | TypeAttr::Serializable)
        .Commit();
    ClassBuilder<SeekOrigin>(GetCorlib(), "System.IO", "SeekOrigin",
                             TypeAttr::Public | TypeAttr::Serializable)
        .value("Begin", SeekOrigin::Begin)
        .value("Current", SeekOrigin::Current)
        .value("End", SeekOrigin::End)
        .Commit();
    ClassOf<SHA1>();
    ClassOf<MD5>();
    ClassOf<Rfc2898DeriveBytes>();
    ClassOf<MemoryStream>();
}

} // namespace rt
