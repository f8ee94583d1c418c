/*
 * Shows a one-time reward while the device is online and records that it was taken. Awake asks the
 * connectivity checker for an answer and subscribes to later changes; both handlers end in
 * Refresh, which weighs the online state against the stored count and switches the object on or
 * off. Collect raises the count first and then triggers the unlock, the callback, the reveal and
 * the achievement. The instance methods find the count through GetKey, so prefix and reward type
 * must not change once a reward was collected.
 */
#include "game/flow/OnlineRewardObject.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "game/audio/InternetReachability.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/level/TaggedObjectLookup.h"
#include "game/liveops/RewardReveal.h"
#include "game/services/RewardUnlock.h"
#include "game/ui/AchievementManager.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

rt::String* game::RewardTypeName(int32_t rewardType)
{
    // For example, 1 gives "Coins" and 5 gives "Crate", while 9 lies outside the table and gives
    // "9".
    if (rewardType >= 0 && rewardType < kRewardTypeCount)
        return rt::StringNew(kRewardTypeNames[rewardType]);
    return rt::StringNew(std::to_string(rewardType).c_str());
}

// The match is exact, including case. On failure *rewardType keeps its old value, and a number
// such as "9" written by RewardTypeName is not read back.
bool game::ParseRewardType(rt::String* text, int32_t* rewardType)
{
    const std::string name = rt::StringToUtf8(text);
    for (int32_t i = 0; i < kRewardTypeCount; ++i)
        if (name == kRewardTypeNames[i])
        {
            *rewardType = i;
            return true;
        }
    return false;
}

void OnlineRewardObject::Ctor()
{
    // The empty prefix marks an object that was not configured; Start tests for it.
    m_keyPrefix = rt::StringNew("");
    MonoBehaviour::Ctor();
}

rt::String* OnlineRewardObject::GetKey()
{
    // Prefix "online_" and type 1 give "online_Coins", the very key IsAnyCollected reads.
    return rt::StringConcat(m_keyPrefix, game::RewardTypeName(m_rewardType));
}

void OnlineRewardObject::Awake()
{
    // Both fields are filled before the checker gets them, because OnConnectivityAnswer and
    // OnDestroy hand the same delegates back.
    m_answerHandler = rt::NewDelegate<ConnectivityCallback, &OnlineRewardObject::OnConnectivityAnswer>(this);
    m_changeHandler = rt::NewDelegate<ConnectivityCallback, &OnlineRewardObject::OnConnectivityChanged>(this);
    InternetReachability::CheckConnection(m_answerHandler);
    InternetReachability::add_Changed(m_changeHandler);
}

void OnlineRewardObject::Start()
{
    // Without a prefix the key would be the bare type name, shared by all unconfigured objects of
    // that type, so such an object removes itself.
    if (rt::StringToUtf8(m_keyPrefix).empty())
    {
        TE::Object::Destroy(get_gameObject());
        return;
    }
    // Applies the last known result again; while no online answer has come and m_visible is false,
    // this hides the object.
    Refresh(m_visible);
}

void OnlineRewardObject::OnConnectivityAnswer(bool online)
{
    // The first answer is needed once; later changes come through m_changeHandler.
    InternetReachability::RemoveCallback(m_answerHandler);
    Refresh(online);
}

void OnlineRewardObject::OnConnectivityChanged(bool online)
{
    Refresh(online);
}

void OnlineRewardObject::Refresh(bool online)
{
    // Online with a count of 0 shows the object; a count of 1, or being offline, hides it.
    // Offline, the store is not read at all.
    m_visible = online && GameProgress::GetInt(GetKey(), 0, kProgressStore, nullptr) == 0;
    get_gameObject()->SetActive(m_visible);
}

void OnlineRewardObject::Collect()
{
    rt::String* key = GetKey();
    const int32_t count = GameProgress::GetInt(key, 0, kProgressStore, nullptr);
    // A second call finds a count of 1, skips the reward and merely hides the object.
    if (count < 1)
    {
        // Stored before the steps below, since ReportAchievement reads the count back and goes on
        // only if it is exactly 1.
        GameProgress::SetInt(key, count + 1, kProgressStore);
        RewardUnlock::Unlock(true);
        if (GameAction* collected = s_collected)
            collected->Invoke();
        RewardReveal::Show(
            m_rewardType, 1, TaggedObjectLookup::FindController(),
            rt::NewObject<RewardRevealRecord>(m_keyPrefix, rt::StringNew(kRevealText), kRevealValue));
        ReportAchievement();
    }
    get_gameObject()->SetActive(false);
}

void OnlineRewardObject::ReportAchievement()
{
    if (GameProgress::GetInt(GetKey(), 0, kProgressStore, nullptr) != 1 ||
        rt::StringToUtf8(m_keyPrefix) != kAchievementPrefix)
        return;
    if (AchievementManager* achievements = AchievementManager::get_Instance())
        achievements->ReportProgress(rt::StringNew(kAchievementKey), 100.0f);
}

void OnlineRewardObject::OnDestroy()
{
    // The checker may be gone before this object, for instance at shutdown; then there is nothing
    // to unsubscribe from.
    if (!InternetReachability::Exists())
        return;
    InternetReachability::remove_Changed(m_changeHandler);
    // Also covers an object destroyed before its first answer arrived.
    InternetReachability::RemoveCallback(m_answerHandler);
}

bool OnlineRewardObject::IsAnyCollected()
{
    return GameProgress::GetInt(rt::StringNew(kAnyCollectedKey), 0, kProgressStore, nullptr) >= 1;
}

void OnlineRewardObject::RegisterClass(rt::Image* image)
{
    using O = OnlineRewardObject;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // The handlers are kept out of serialization because Awake makes them anew for each instance.
    constexpr uint32_t H = P | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<O, TE::MonoBehaviour>(image, game::kGameNamespace, "OnlineRewardObject",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_STATIC_FIELD(O, s_collected, P)
        .TORVO_RT_FIELD(O, m_rewardType, P)
        .TORVO_RT_FIELD(O, m_keyPrefix, P)
        .TORVO_RT_FIELD(O, m_visible, P)
        .TORVO_RT_FIELD(O, m_answerHandler, H)
        .TORVO_RT_FIELD(O, m_changeHandler, H)
        .constructor<&O::Ctor>()
        .TORVO_RT_METHOD(O, Awake)
        .TORVO_RT_METHOD(O, Start)
        .TORVO_RT_METHOD(O, OnDestroy)
        .TORVO_RT_METHOD(O, OnConnectivityAnswer)
        .TORVO_RT_METHOD(O, OnConnectivityChanged)
        .TORVO_RT_METHOD(O, Refresh)
        .TORVO_RT_METHOD(O, Collect)
        .TORVO_RT_METHOD(O, ReportAchievement)
        .TORVO_RT_METHOD(O, IsAnyCollected, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
