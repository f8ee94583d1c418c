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

// The names beside a store file: the copy each save keeps of the last file, the copy made on entering
// a level, and the damaged main file moved aside after a load fell back to an older copy. (A save
// writes through a temporary of its own, "<file>.tmp." and six random characters.)
inline constexpr const char* kStorePreviousSuffix = ".prev";
inline constexpr const char* kStoreBackupSuffix = ".bak";
inline constexpr const char* kStoreCorruptSuffix = ".corrupt";

// The progress store of each player profile: the default profile's file, a profile's file (prefix,
// the profile's file-name form, suffix), the default pass phrase, and a profile's pass phrase
// (profile name, separator, fixed text). Each profile has its own file and its own pass phrase.
inline constexpr const char* kProgressFileName = "progress.dat";
inline constexpr const char* kProgressProfilePrefix = "progress_";
inline constexpr const char* kProgressProfileSuffix = ".dat";
inline constexpr const char* kProgressDefaultPassPhrase = "Torvo-Progress-17";
inline constexpr const char* kProgressProfilePassSeparator = ":";
inline constexpr const char* kProgressProfilePassText = "Torvo-Profile-17";
// The flag of a store that has had its first-run initialisation.
inline constexpr const char* kProgressInitializedKey = "ProgressInitialized";
// The mode in which a level scene is being entered (the backup copy is made then).
inline constexpr int32_t kLevelEnterMode = 4;
// The text a deleted cloud value is overwritten with; the cloud key test treats it as absent.
inline constexpr const char* kCloudDeletedMarker = "<cloud-value-deleted>";
// The retry of a failed automatic save: the first wait and the longest, in seconds of real time.
inline constexpr float kAutoSaveRetryFirst = 1.0f;
inline constexpr float kAutoSaveRetryLongest = 60.0f;
} // namespace game
