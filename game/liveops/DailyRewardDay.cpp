/*
 * Picks what a calendar day hands out and registers the reward types with the runtime; reseeding
 * right before the draw makes a day's pick depend on its index and list, not on earlier random
 * use.
 */
#include "game/liveops/DailyRewardDay.h"

#include "engine/scripting/api/math/Random.h"
#include "game/core/GameConstants.h"
#include "game/ui/menus/DailyRewardManager.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

rt::List<DailyReward>* DailyRewardDay::GetRewards(DailyRewardDay* day, int32_t dayIndex)
{
    if (day == nullptr || day->m_rewards == nullptr)
        return nullptr;
    // This is the day's own list and not a copy, so a caller that changes it changes the day.
    if (day->m_bundle)
        return day->m_rewards;
    auto* picked = rt::NewObject<rt::List<DailyReward>>();
    const int32_t count = day->m_rewards->get_Count();
    // Leaves before the seeding, so a day without rewards does not disturb the global random
    // state.
    if (count == 0)
        return picked;
    TE::Random::InitState(DailyRewardManager::GetDaySeed(dayIndex));
    const int32_t index = TE::Random::Range(0, count);
    // With 3 rewards the indexes 0 to 2 are used as drawn; one outside that range falls back to
    // the first reward.
    picked->Add(day->m_rewards->get_Item(index < 0 || index >= count ? 0 : index));
    return picked;
}

void DailyRewardDay::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<DailyReward>(image, game::kGameNamespace, "DailyReward",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(DailyReward, m_type, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(DailyReward, m_amount, rt::FieldAttr::Public);
    using D = DailyRewardDay;
    rt::ClassBuilder<D>(image, game::kGameNamespace, "DailyRewardDay",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_bundle, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_rewards, rt::FieldAttr::Public)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, get_IsBundle)
        .TORVO_RT_METHOD(D, GetRewards, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
