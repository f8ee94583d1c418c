// Fixed texts of the game flow. Once files hold them they never change.
#pragma once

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
} // namespace game
