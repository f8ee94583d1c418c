#pragma once
// HMAC-SHA256 (RFC 2104 over SHA-256) of a message under a key; both are byte strings.
#include <string>

namespace hxn
{

// The 32 raw digest bytes. Raises nothing.
std::string hmacSha256(const std::string& key, const std::string& message);

} // namespace hxn
