// The hand-written reference of the game's tamper-guarded files: the text enciphered with AES-256-CBC
// and preceded by the SHA-1 digest of the cipher text (20 bytes), as the progress store writes them.
#pragma once

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <pugixml.hpp>

#include <algorithm>
#include <string>
#include <vector>

// Collects a pugixml document's text, the plain text the reference enciphers.
struct XmlTextWriter : pugi::xml_writer
{
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

inline std::vector<unsigned char> DigestedCipherFile(const std::string& text, const unsigned char* key,
                                                     const unsigned char* iv)
{
    std::vector<unsigned char> cipher(text.size() + 32);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n1 = 0, n2 = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv);
    EVP_EncryptUpdate(ctx, cipher.data(), &n1, reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
    EVP_EncryptFinal_ex(ctx, cipher.data() + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    cipher.resize(n1 + n2);
    std::vector<unsigned char> file(20 + cipher.size());
    SHA1(cipher.data(), cipher.size(), file.data());
    std::copy(cipher.begin(), cipher.end(), file.begin() + 20);
    return file;
}
