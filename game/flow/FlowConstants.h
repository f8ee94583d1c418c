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
} // namespace game
