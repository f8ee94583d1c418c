/*
 * Hashes the bytes in one OpenSSL EVP call and answers an empty string when that fails or the
 * digest is not 20 bytes long.
 */
#include "engine/files/Sha1.h"

#include "engine/core/utilities/Format.h"

#include <openssl/evp.h>

std::string Sha1HexDigest(const void* bytes, size_t length)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(bytes, length, digest, &digestLength, EVP_sha1(), nullptr) != 1 || digestLength != 20)
        return std::string();
    return BytesToHex(digest, digestLength);
}
