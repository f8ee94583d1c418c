/*
 * Passes an achievement's percent to the game centre framework and posts the outcome through the
 * installed sender, an atomic pointer shared between threads.
 */
#include "game/services/NativeAchievementReporter.h"

#include <atomic>

#include "platform/gamekit/GameKit.h"

namespace game
{
namespace
{
std::atomic<NativeMessageSender> s_sender{nullptr};
} // namespace

void SetNativeMessageSender(NativeMessageSender sender)
{
    s_sender.store(sender);
}

NativeMessageSender GetNativeMessageSender()
{
    return s_sender.load();
}

bool IsNativeAchievementReporterActive()
{
    // The checks short-circuit, so the local player is looked up only once the framework is known
    // to be present.
    return s_sender.load() != nullptr && gk::IsInstalled() && gk::LocalPlayer().authenticated;
}

void ReportAchievementNatively(const std::string& id, double percent)
{
    if (!IsNativeAchievementReporterActive())
        return;
    gk::Achievement achievement;
    achievement.identifier = id;
    achievement.percentComplete = percent;
    // The completion runs on the framework's worker thread; the sender queues the answer for the main
    // thread.
    gk::ReportAchievement(achievement,
                          [id](const gk::Error& error)
                          {
                              // Loaded again because the sender may have changed since the report
                              // began; the local copy keeps the null check and the call on one
                              // pointer.
                              const NativeMessageSender sender = s_sender.load();
                              if (sender == nullptr)
                                  return;
                              // For id "win", an empty error gives "win" and the error "offline"
                              // gives "win|offline".
                              const std::string answer = error.empty() ? id : id + "|" + error;
                              // The text dies with this lambda, so a sender that queues it must
                              // copy it.
                              sender(kGameCenterManagerObject, kReportAchievementCallback, answer.c_str());
                          });
}
} // namespace game
