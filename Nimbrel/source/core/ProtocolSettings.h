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
// AES-256 key of the enciphered local storage file (32 bytes); files written earlier must stay readable,
// so it never changes.
inline constexpr uint8_t kLocalStorageKey[32] = {
    0x5a, 0x17, 0xc3, 0x8e, 0x21, 0x94, 0x6b, 0xf0, 0x0d, 0x3c, 0xa7, 0x58, 0xe2, 0x49, 0xb6, 0x1f,
    0x73, 0xd8, 0x05, 0x9a, 0x4e, 0xc1, 0x36, 0x6f, 0xbb, 0x12, 0x87, 0xe4, 0x2d, 0x50, 0xf9, 0x6a};

// Initialisation vector of the enciphered score submissions (AES-128-CBC); the leaderboard service
// deciphers with the same bytes, which never travel with the text.
inline constexpr uint8_t kScoresInitialisationVector[16] = {
    0x3e, 0x91, 0x0c, 0x6d, 0xa2, 0x57, 0xf4, 0x18, 0x8b, 0x2f, 0xd0, 0x65, 0x1a, 0xc7, 0x7e, 0x43};

} // namespace hxn::protocol
