// The developer overlay's actions on the game's services: the test-device registration through the SDK
// (its answer stores the registered flag), the achievements' reset in the achievement backend and the
// game centre, the analytics events' copy into the log file, the custom-part collections by tier and
// filter, and the test notifications.
#include <string>

#include "Nimbrel/source/core/TestDevice.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/platform/GameCenter.h"
#include "game/audio/NotificationScheduler.h"
#include "game/core/GameProgress.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/liveops/DeviceInfo.h"
#include "game/map/DebugOverlay.h"
#include "game/map/VariantConfig.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/GameData.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/lib/Time.h"

namespace TE = TorvoEngine;

namespace
{
rt::String* S(const char* text)
{
    return rt::StringNew(text);
}
} // namespace

// Gives the request's result as "asked or not", not as the service's outcome; that outcome comes
// later through OnTestDeviceAnswer.
bool DebugOverlay::PressTestDevice(bool registered)
{
    hxn::TestDevice* service = OnlineServicesManager::get_TestDevice();
    if (service == nullptr)
        return false;
    // Both marks are set before the service is called, so an answer that came back during the call
    // itself would still find its overlay.
    m_registering = true;
    s_registering = this;
    const std::string name = rt::StringToUtf8(OnlineServicesManager::get_TestDeviceName());
    // The callbacks capture nothing and carry only the direction of the request. The overlay is
    // looked up through s_registering when the answer comes, since its scene may be gone by then.
    if (registered)
        service->unregisterDevice(name, [](bool success) { OnTestDeviceAnswer(false, success); });
    else
        service->registerDevice(name, [](bool success) { OnTestDeviceAnswer(true, success); });
    return true;
}

// Passes the answer to the waiting overlay when it is still alive. Otherwise it stores the flag
// here, so the next overlay's button shows the right direction.
void DebugOverlay::OnTestDeviceAnswer(bool registering, bool success)
{
    rt::Frame frame;
    DebugOverlay* overlay = s_registering;
    // Cleared before the answer is handled, so no pointer to this overlay is left behind for a
    // later answer.
    s_registering = nullptr;
    if (TE::Object::op_Implicit(overlay))
    {
        if (registering)
            overlay->OnTestDeviceRegistered(success);
        else
            overlay->OnTestDeviceUnregistered(success);
    }
    else if (success) // the overlay's scene went before the answer: the service's state is still stored
        GameProgress::SetBool(S(kRegisteredKey), registering, GameProgress::kLocal);
    TE::Debug::Log(
        rt::StringNew((std::string("Debug overlay: test device ") +
                       (registering ? "registered: " : "unregistered: ") + (success ? "yes" : "no"))
                          .c_str()));
}

// A failed answer leaves the stored flag as it was; the waiting mark goes either way, which
// returns the button to its normal label.
void DebugOverlay::OnTestDeviceRegistered(bool success)
{
    if (success)
        GameProgress::SetBool(S(kRegisteredKey), true, GameProgress::kLocal);
    m_registering = false;
}

void DebugOverlay::OnTestDeviceUnregistered(bool success)
{
    if (success)
        GameProgress::SetBool(S(kRegisteredKey), false, GameProgress::kLocal);
    m_registering = false;
}

// The two resets are independent: the first depends only on the platform, the second only on the
// argument. "Reset all progress" passes false and so leaves the game centre alone.
void DebugOverlay::ResetAchievements(bool includeGameCenter)
{
    if (DeviceInfo::get_ActivePlatform() == 0)
        TE::Deref(Singleton<AchievementManager>::get_Instance())->ResetAchievements();
    if (includeGameCenter)
        TE::SocialPlatforms::GameCenter::GameCenterPlatform::ResetAllAchievements(
            rt::NewDelegate<TE::SocialPlatforms::BoolCallback, &DebugOverlay::OnAchievementsReset>());
}

void DebugOverlay::ToggleAnalyticsLog()
{
    AnalyticsEvents::set_DebugLogging(!AnalyticsEvents::get_DebugLogging());
}

void DebugOverlay::CollectAllOfKind(int32_t kind)
{
    // 7 is 1 + 2 + 4, all three filter bits.
    CollectMatching(kind, 7);
}

void DebugOverlay::CollectMatching(int32_t kind, int32_t filter)
{
    rt::List<BasePart*>* items = CollectibleProgress::GetByTier(kind, filter);
    for (int32_t i = 0; items != nullptr && i < items->get_Count(); ++i)
        CollectibleProgress::Unlock(items->get_Item(i), S(kCollectSource));
}

void DebugOverlay::CollectAllButLast()
{
    // Tier 4 is left out here, while "Collect all" runs over tiers 1 to 4.
    for (int32_t kind = 1; kind <= 3; ++kind)
    {
        rt::List<BasePart*>* items = CollectibleProgress::GetByTier(kind, 7);
        if (items == nullptr || items->get_Count() < 2)
            continue;
        // With 5 parts in the list, indexes 0 to 3 are collected and index 4 stays open. A list of
        // one part was skipped above, so its only part stays open too.
        for (int32_t i = 0; i + 1 < items->get_Count(); ++i)
            CollectibleProgress::Unlock(items->get_Item(i), S(kCollectSource));
    }
}

void DebugOverlay::ScheduleTestNotification(int32_t seconds)
{
    const rt::DateTime at =
        rt::DateTime::get_Now().Add(rt::TimeSpan::FromTicks(seconds * rt::kTicksPerSecond));
    NotificationScheduler::Schedule(S(kNotificationTitle), S(kNotificationBody), at, 0, 0);
}

void DebugOverlay::DrawVariantPair()
{
    // The upper end is exclusive: 5 gives 0 to 4, and 4 below gives 1 to 3. Swapping the two draws
    // would change which pair a given random state produces.
    const int32_t a = DrawRange(0, 5);
    const int32_t b = DrawRange(1, 4);
    VariantConfig::SetPair(a, b);
}

void DebugOverlay::GiveRandomGifts()
{
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    rt::List<TE::GameObject*>* gifts = TE::Deref(data)->m_rewardItems;
    const int32_t n = gifts != nullptr ? gifts->get_Count() : 0;
    if (n == 0)
        return;
    // With 4 items this is 1 to 3 draws. With a single item the range [1, 1) is empty and
    // DrawRange answers 1, so one gift is still given.
    const int32_t draws = DrawRange(1, n);
    for (int32_t i = 0; i < draws; ++i)
    {
        TE::GameObject* gift = gifts->get_Item(DrawRange(0, n));
        // Drawn before the item is checked, so a missing item still uses up its two random draws
        // and its turn in the loop. The same item can come up more than once, and its amounts add
        // up.
        const int32_t amount = DrawRange(1, 6);
        if (TE::Object::op_Implicit(gift))
            GameProgress::AddItemCount(gift->get_name(), amount);
    }
}
