#pragma once
// Keyed digests of the client: HMAC-SHA256 of a message under a key, and the client signature that
// proves knowledge of the client secret without sending it.
#include <string>
#include <utility>

namespace hxn
{

// The 32 raw digest bytes. Raises nothing.
std::string hmacSha256(const std::string& key, const std::string& message);

// (signature, salt), each 40 upper-case hexadecimal digits. The salt is the SHA-1 of a new random UUID;
// the key is SHA-1 of (secret + salt bytes) hashed protocol::kClientSignatureSha1Passes times; the
// signature is HMAC-SHA1 of the client id under that key. Every call gives a new salt.
std::pair<std::string, std::string> createClientSignature(const std::string& clientSecret,
                                                          const std::string& clientId);
// Steps 2 to 5 of the signature from a given salt (hex); empty when the salt is not 40 hex digits.
std::string clientSignatureFromSalt(const std::string& clientSecret, const std::string& clientId,
                                    const std::string& saltHex);

} // namespace hxn
