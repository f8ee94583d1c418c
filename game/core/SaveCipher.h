// The cipher of the game's save files: an AES-256-CBC key and IV derived once from a pass phrase
// (PBKDF2 with HMAC-SHA1 over a fixed salt), and the SHA-1 digests that guard enciphered files.
#pragma once

#include "platform/runtime/Corlib.h"

namespace rt
{
struct SHA1;
}

struct SaveCipher : rt::Object
{
    rt::Array<uint8_t>* m_key; // 32 bytes
    rt::Array<uint8_t>* m_iv;  // 16 bytes

    // Shared by every cipher and by the static digests; created when the class registers.
    static inline rt::SHA1* s_hasher = nullptr;
    // The 13-byte derivation salt; null means the built-in default. A setting, so that a build
    // can choose its own.
    static inline rt::Array<uint8_t>* s_salt = nullptr;

    void Ctor(rt::String* passPhrase);
    rt::Array<uint8_t>* Encrypt(rt::Array<uint8_t>* plain);
    // The plain text of data[offset..]; a wrong key, a length that is no multiple of 16 or bad
    // padding raises CryptographicException.
    rt::Array<uint8_t>* Decrypt(rt::Array<uint8_t>* data, int32_t offset);
    static rt::Array<uint8_t>* ComputeHash(rt::Array<uint8_t>* data);
    static rt::Array<uint8_t>* ComputeHashRange(rt::Array<uint8_t>* data, int32_t offset, int32_t count);

    // The salt in use (the default when none is set); setting null restores the default.
    static rt::Array<uint8_t>* get_Salt();
    static void set_Salt(rt::Array<uint8_t>* salt);

    static void RegisterClass(rt::Image* image);
};
