#pragma once
// SHA-1 digests as lower-case hexadecimal text.
#include <cstddef>
#include <string>

// The SHA-1 digest of the bytes as 40 lower-case hexadecimal characters.
std::string Sha1HexDigest(const void* bytes, size_t length);
