// The game's small native plug-ins of the shell: the store page of an app, other apps by URL scheme,
// the system music player's state, notification settings and the icon badge, and the notification that
// launched the application (stored by the shell at launch, and when the player opens a notification
// while the application is not active; consumed once by the matching query).
//
// Other apps open only through their configured schemes: http, https and the schemes of the setting
// TORVO_OTHER_APP_SCHEMES (comma-separated, read at the first use) or of SetOtherAppSchemes; a scheme
// outside that list, or one that is not a plain scheme (letters, digits, '+', '-', '.'), opens nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/appkit/Value.h"

extern "C" int OpenAppStorePage(const char* appId);
extern "C" int CanOpenOtherApp(const char* scheme, const char* variant);
extern "C" int OpenOtherApp(const char* scheme);
extern "C" int IsMusicPlaying();
extern "C" int RegisterUserNotificationSettings(int alsoRemote);
extern "C" int GetBadgeNumber();
extern "C" void SetBadgeNumber(int number);
extern "C" void ResetBadgeNumber();
extern "C" int WasLaunchedFromLocalNotification(int id);
extern "C" int WasLaunchedFromRemoteNotification(const char* text);

namespace game
{
// The "none" value of the launching local-notification id.
inline constexpr int32_t kNoLaunchNotification = -10000001;
inline constexpr const char* kLocalNotificationIdKey = "_UT_ID";
// The user-defaults key of the icon badge number.
inline constexpr const char* kBadgeNumberKey = "TorvoApplicationIconBadgeNumber";

// Called by the shell: the user info of a launching local notification (None: stores the "none" id),
// or a remote payload, whose "aps" "alert" text (a string, or a dictionary's "body") is stored; without
// an alert the stored text stays.
void StoreLaunchLocalNotification(const ak::Value& userInfo);
void StoreLaunchRemoteNotification(const ak::Value& payload);
// The shell's one hook for both: a payload holding "aps" is remote, anything else a local user info.
void StoreLaunchNotification(const ak::Value& userInfoOrPayload);

void SetOtherAppSchemes(std::vector<std::string> schemes);
// Whether `url`'s scheme is one other apps may be opened by.
bool IsOpenableScheme(const std::string& scheme);
// The store page's URL for the app id on a system of the given version.
std::string AppStorePageURL(const std::string& appId, const std::string& systemVersion);
// Back to nothing stored and the schemes of the setting (tests).
void ResetNativePluginsForTests();
} // namespace game
