// The fixed texts of the social family: default identifiers and names, log lines and diagnostic forms.
#pragma once

namespace TorvoEngine::literals
{
inline constexpr const char kDefaultUserName[] = "Player";
inline constexpr const char kDefaultUserID[] = "0";
inline constexpr const char kDefaultBoardID[] = "unknown";
inline constexpr const char kDefaultAchievementID[] = "unknown";

inline constexpr const char kNotAuthenticated[] =
    "Not authenticated with Game Center: sign the local user in before using it";
inline constexpr const char kProfileIndexOutOfRange[] = "Index out of range while storing a user profile";
inline constexpr const char kImageIndexOutOfRange[] = "Index out of range while setting a user image";
inline constexpr const char kImageIndexCacheSize[] = "The user cache does not hold that many profiles";
inline constexpr const char kDescriptionImageOutOfRange[] =
    "Achievement description image index is out of range";
inline constexpr const char kNoDescriptions[] = "No achievement descriptions were returned";
inline constexpr const char kNoAchievements[] = "No achievements were returned";

inline constexpr const char kFieldSeparator[] = " - ";
inline constexpr const char kScoreRangeSeparator[] = ",";
} // namespace TorvoEngine::literals
