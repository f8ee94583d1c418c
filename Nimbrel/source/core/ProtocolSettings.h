#pragma once
// Constants of the cloud protocol that the SDK and the local test server must agree on. Header-only and
// dependency-free so that both sides read the one definition.
#include <cstdint>

namespace hxn::protocol
{

// Filler byte of the base64 key texts.
inline constexpr char kKeyFiller = '=';
// SHA-1 passes over (client secret + salt bytes) that make the client signature's HMAC key.
inline constexpr int kClientSignatureSha1Passes = 1000;
// AES-128 key of the enciphered local storage file (16 bytes).
inline constexpr char kLocalStorageKey[17] = "Tz4LocalStore!k9";

} // namespace hxn::protocol
