// The game's native achievement reporter (a plug-in of the shell): it reports an achievement's percent to
// the game centre framework and answers, on the main thread, with the message GKReportAchievementCallback
// to the game object named GameCenterManager: the achievement's id alone when the report was taken, else
// the id, a '|' and the framework's error text. It is active while the framework is present, its local
// player is signed in and the shell has installed its message sender (the player does at start-up).
#pragma once

#include <string>

namespace game
{
inline constexpr const char* kGameCenterManagerObject = "GameCenterManager";
inline constexpr const char* kReportAchievementCallback = "GKReportAchievementCallback";

// Posts a text message to a game object's method by name; callable from any thread, delivered on the main
// thread (the shell's native message queue).
using NativeMessageSender = void (*)(const char* objectName, const char* methodName, const char* text);
void SetNativeMessageSender(NativeMessageSender sender);
NativeMessageSender GetNativeMessageSender();

bool IsNativeAchievementReporterActive();
// Reports the percent; the answer comes later as the message above (nothing when the reporter is not
// active).
void ReportAchievementNatively(const std::string& id, double percent);
} // namespace game
