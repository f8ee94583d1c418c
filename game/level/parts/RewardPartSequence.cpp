/*
 * Turns the configured list of names into a list of parts once, then answers questions about it.
 * Initialise has to be called first; it runs Build directly or through the configuration's loaded
 * event. The result sits in static state guarded by s_ready, and the queries ask
 * CollectibleProgress about each part on every call, so they follow the player's progress without
 * a rebuild.
 */
#include "game/level/parts/RewardPartSequence.h"

#include <string>

#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/ConfigData.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/ui/GameConfiguration.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace rewardparts
{
// The delegate target of the loaded handler: the build is class-wide.
struct RewardPartSequenceBuilder : rt::Object
{
    void Run() { RewardPartSequence::Build(); }
};
} // namespace rewardparts

using rewardparts::RewardPartSequenceBuilder;

void RewardPartSequence::Initialise()
{
    if (GameConfiguration::get_IsLoaded())
    {
        Build();
        return;
    }
    // The handler is kept so that several calls before the configuration arrives subscribe just
    // once.
    if (s_build == nullptr)
    {
        s_build = rt::NewDelegate<GameAction, &RewardPartSequenceBuilder::Run>(
            rt::NewObject<RewardPartSequenceBuilder>());
        GameConfiguration::add_Loaded(s_build);
    }
}

void RewardPartSequence::Build()
{
    if (s_ready)
        return;
    // The list is replaced before the section is checked, so a failed attempt leaves an empty list
    // and the next one starts afresh.
    s_parts = rt::NewObject<rt::List<BasePart*>>();
    ConfigData* section = GameConfiguration::GetSection(rt::StringNew(kSection));
    rt::List<BasePart*>* candidates = CollectibleProgress::GetByTier(kTier, custompart::kInRewardPool);
    if (section == nullptr)
        return;
    // The key count bounds the indices. With the keys "0", "1" and "3" the count is 3, so 0, 1 and
    // 2 are tried, and the gap at 2 is skipped.
    const int32_t keys = section->get_Count();
    for (int32_t i = 0; i < keys; ++i)
    {
        rt::String* key = rt::StringNew(std::to_string(i).c_str());
        if (!section->HasKey(key))
            continue;
        rt::String* name = section->GetValue(key);
        // A name that fits no candidate adds nothing, and a name listed under two keys adds its
        // part twice. The order of the result comes from the keys and not from the candidates.
        for (int32_t j = 0; j < candidates->get_Count(); ++j)
            if (BasePart* part = candidates->get_Item(j);
                part != nullptr && rt::StringEquals(part->get_name(), name))
            {
                s_parts->Add(part);
                break;
            }
    }
    s_ready = true;
}

// Gives 0 before the build as well as when all parts are collected; get_IsReady tells the two
// apart. The ready check also keeps s_parts from being used while it is null.
int32_t RewardPartSequence::CountUncollected()
{
    if (!s_ready)
        return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < s_parts->get_Count(); ++i)
        if (!CollectibleProgress::IsCollected(s_parts->get_Item(i)))
            ++count;
    return count;
}

// No position is stored: the scan starts at the front each time, so the same part is returned
// until it is collected. With A, B and C listed and A collected, the answer is B.
bool RewardPartSequence::TryGetNext(BasePart** part)
{
    *part = nullptr;
    if (!s_ready)
        return false;
    for (int32_t i = 0; i < s_parts->get_Count(); ++i)
        if (BasePart* candidate = s_parts->get_Item(i); !CollectibleProgress::IsCollected(candidate))
        {
            *part = candidate;
            return true;
        }
    return false;
}

void RewardPartSequence::RegisterClass(rt::Image* image)
{
    constexpr auto S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<RewardPartSequenceBuilder>(image, game::kGameNamespace, "RewardPartSequenceBuilder", 0)
        .TORVO_RT_METHOD(RewardPartSequenceBuilder, Run);
    using R = RewardPartSequence;
    rt::ClassBuilder<R>(image, game::kGameNamespace, "RewardPartSequence", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(R, s_ready, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(R, s_parts, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(R, s_build, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(R, Initialise, S)
        .TORVO_RT_METHOD(R, Build, S)
        .TORVO_RT_METHOD(R, get_IsReady, S)
        .TORVO_RT_METHOD(R, HasUncollected, S)
        .TORVO_RT_METHOD(R, CountUncollected, S)
        .TORVO_RT_METHOD(R, get_MeterCapacity, S);
}
