// Fixed texts and numbers of the game's save files. Files on players' devices hold them: once
// shipped they never change.
#pragma once

#include <cstdint>

namespace game
{
// Key derivation of the save cipher.
inline constexpr int32_t kSaveCipherIterations = 1000;
inline constexpr uint8_t kSaveCipherDefaultSalt[13] = {0x54, 0x6f, 0x72, 0x76, 0x6f, 0x2d, 0x53,
                                                       0x61, 0x6c, 0x74, 0x2d, 0x31, 0x37};

// The two failures of an enciphered file's check.
inline constexpr const char* kStoreTooShort = "The store file is too short to hold its digest.";
inline constexpr const char* kStoreHashMismatch = "The store file does not match its digest.";

// The store file's XML: root, entry elements by value type, attributes.
inline constexpr const char* kStoreRoot = "store";
inline constexpr const char* kStoreIntElement = "int";
inline constexpr const char* kStoreFloatElement = "float";
inline constexpr const char* kStoreBoolElement = "bool";
inline constexpr const char* kStoreStringElement = "string";
inline constexpr const char* kStoreKeyAttribute = "key";
inline constexpr const char* kStoreValueAttribute = "value";
inline constexpr const char* kStoreNewLine = "\n";

// The names beside a store file: the file being written, the copy each save keeps of the last
// file, the copy made on entering a level, and the damaged main file moved aside after a load fell
// back to an older copy.
inline constexpr const char* kStoreTemporarySuffix = ".tmp";
inline constexpr const char* kStorePreviousSuffix = ".prev";
inline constexpr const char* kStoreBackupSuffix = ".bak";
inline constexpr const char* kStoreCorruptSuffix = ".corrupt";
} // namespace game
