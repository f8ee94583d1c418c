// Fixed texts of the game flow. Once files hold them they never change.
#pragma once

#include <cstdint>

namespace game
{
// The texts an outside sender passes to GameTime's pause message (ordinal comparison).
inline constexpr const char* kPauseMessageText = "pause";
inline constexpr const char* kResumeMessageText = "resume";

// The game's data files: the pass phrase of layout files, the layout subfolder of the persistent
// folder, the separator of the digest's text form (removed from hashed names) and their extension.
inline constexpr const char* kLayoutPassPhrase = "Torvo-Layouts-18";
inline constexpr const char* kLayoutFolder = "layouts";
inline constexpr const char* kHashedNameSeparator = "-";
inline constexpr const char* kLayoutExtension = ".layout";

// The build configuration: the resource path of its text asset, the text logged before and after
// the build label, and the labels of the two label tests.
inline constexpr const char* kBuildConfigResource = "BuildConfig";
inline constexpr const char* kBuildLabelDecoration = "=====";
inline constexpr const char* kText1Label = "localized";
inline constexpr const char* kText3Label = "demo";

// The configuration sections: the messages of a missing and of a repeated key, and the word that
// reads as true.
inline constexpr const char* kConfigKeyMissing = "The configuration section has no such key.";
inline constexpr const char* kConfigKeyExists = "The configuration section already has this key.";
inline constexpr const char* kConfigTrueWord = "true";

// The item catalog's data file: its name and pass phrase, the JSON member names, the separator of
// an item code's text before the identifier, the texts of an entry's ToString, and the names of the
// category and content-kind enumerations.
inline constexpr const char* kCatalogFileName = "catalog.dat";
inline constexpr const char* kCatalogPassPhrase = "Torvo-Catalog-18";
inline constexpr const char* kCatalogItemsMember = "items";
inline constexpr const char* kCatalogIdMember = "id";
inline constexpr const char* kCatalogNameMember = "name";
inline constexpr const char* kCatalogValueMember = "value";
inline constexpr const char* kCatalogContentsMember = "contents";
inline constexpr const char* kCatalogCategoryMember = "category";
inline constexpr const char* kCatalogCodeSeparator = ":";
inline constexpr const char* kCatalogTextPrefix = "Item ";
inline constexpr const char* kCatalogTextSeparator = " | ";
inline constexpr int32_t kCatalogCategoryCount = 4;
inline constexpr const char* kCatalogCategoryNames[kCatalogCategoryCount] = {"None", "Consumable", "Bundle",
                                                                             "Currency"};
inline constexpr int32_t kCatalogContentCount = 4;
inline constexpr const char* kCatalogContentNames[kCatalogContentCount] = {"Coins", "Gems", "Hints", "Parts"};

// The message relay: the object it reaches by name and the two messages it broadcasts.
inline constexpr const char* kRelayTargetName = "RelayTarget";
inline constexpr const char* kRelayTargetMessage = "OnRelayedAction";
inline constexpr const char* kRelayOwnMessage = "OnActionRelayed";
} // namespace game
