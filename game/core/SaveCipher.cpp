/*
 * Derives an AES key and initialisation vector from a pass phrase and the shared salt, then
 * enciphers and deciphers byte arrays in CBC mode. The salt is read during construction, so
 * changing it affects only ciphers built afterwards. The SHA-1 functions are static and separate:
 * Encrypt adds no digest and Decrypt checks none, which leaves both to the caller.
 */
#include "game/core/SaveCipher.h"

#include <cstring>

#include "game/core/GameConstants.h"
#include "game/core/PersistenceConstants.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Crypto.h"

namespace
{
rt::Array<uint8_t>* Bytes(const uint8_t* data, size_t size)
{
    auto* out = rt::NewArray<uint8_t>(static_cast<int32_t>(size));
    // An empty input may come with a null pointer, so the copy is skipped.
    if (size > 0)
        std::memcpy(out->Data(), data, size);
    return out;
}

// Does no range check; callers must pass a range inside the array.
rt::Array<uint8_t>* Slice(rt::Array<uint8_t>* data, int32_t offset, int32_t count)
{
    return Bytes(data->Data() + offset, static_cast<size_t>(count));
}

rt::SHA1* Hasher()
{
    if (SaveCipher::s_hasher == nullptr)
        SaveCipher::s_hasher = rt::SHA1::Create();
    return SaveCipher::s_hasher;
}
} // namespace

void SaveCipher::Ctor(rt::String* passPhrase)
{
    auto* derive = rt::Rfc2898DeriveBytes::CreateFromString(passPhrase ? passPhrase : rt::StringNew(""), get_Salt(),
                                                            game::kSaveCipherIterations);
    // Both calls read on from one derived sequence: bytes 0 to 31 become the key and 32 to 47 the
    // vector. Swapping them would make existing files undecipherable.
    m_key = derive->GetBytes(32);
    m_iv = derive->GetBytes(16);
}

rt::Array<uint8_t>* SaveCipher::Encrypt(rt::Array<uint8_t>* plain)
{
    return rt::Aes::EncryptCbc(m_key, m_iv, plain ? plain : rt::NewArray<uint8_t>(0));
}

rt::Array<uint8_t>* SaveCipher::Decrypt(rt::Array<uint8_t>* data, int32_t offset)
{
    if (data == nullptr)
        rt::RaiseArgumentNullException("data");
    // An offset equal to the length passes and leaves an empty slice. With 100 bytes and offset
    // 20, the last 80 are deciphered.
    if (offset < 0 || offset > data->Length())
        rt::RaiseArgumentOutOfRangeException("offset", "Offset is outside the data.");
    return rt::Aes::DecryptCbc(m_key, m_iv, Slice(data, offset, data->Length() - offset));
}

rt::Array<uint8_t>* SaveCipher::ComputeHash(rt::Array<uint8_t>* data)
{
    return Hasher()->ComputeHash(data);
}

rt::Array<uint8_t>* SaveCipher::ComputeHashRange(rt::Array<uint8_t>* data, int32_t offset, int32_t count)
{
    return Hasher()->ComputeHashRange(data, offset, count);
}

// Hands out the shared array itself, not a copy.
rt::Array<uint8_t>* SaveCipher::get_Salt()
{
    if (s_salt == nullptr)
        s_salt = Bytes(game::kSaveCipherDefaultSalt, sizeof(game::kSaveCipherDefaultSalt));
    return s_salt;
}

// Null brings the default back at the next get_Salt. A wrong length raises before the assignment,
// so the current salt stays.
void SaveCipher::set_Salt(rt::Array<uint8_t>* salt)
{
    if (salt != nullptr && salt->Length() != static_cast<int32_t>(sizeof(game::kSaveCipherDefaultSalt)))
        rt::RaiseArgumentException("salt", "The salt must have 13 bytes.");
    s_salt = salt ? Slice(salt, 0, salt->Length()) : nullptr;
}

// Both hash functions are registered as "ComputeHash" and differ by their parameters.
void SaveCipher::RegisterClass(rt::Image* image)
{
    using C = SaveCipher;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<C>(image, game::kGameNamespace, "SaveCipher", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_key, P)
        .TORVO_RT_FIELD(C, m_iv, P)
        .TORVO_RT_STATIC_FIELD(C, s_hasher, P | rt::FieldAttr::Static)
        .TORVO_RT_STATIC_FIELD(C, s_salt, P | rt::FieldAttr::Static)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Encrypt)
        .TORVO_RT_METHOD(C, Decrypt)
        .TORVO_RT_METHOD(C, ComputeHash, S)
        .method<&C::ComputeHashRange>("ComputeHash", S)
        .TORVO_RT_METHOD(C, get_Salt, S)
        .TORVO_RT_METHOD(C, set_Salt, S);

}
