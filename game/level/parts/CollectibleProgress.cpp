/*
 * Keeps the player's collection of custom parts: which are collected, new, used or selected, and
 * which may be given as a reward. The flags live in GameProgress under keys made from the part's
 * name, while the parts themselves come from the sets in GameData. Unlocking is the central path:
 * it writes the flags, then reports achievements, calls the listeners and sends analytics. Listing
 * by tier and mask feeds the random picks and the achievement counts. The total of collected parts
 * is cached in a static field, where a negative value means it must be counted again.
 */
#include "game/level/parts/CollectibleProgress.h"

#include <algorithm>
#include <string>

#include "engine/scripting/api/math/Random.h"
#include "game/audio/ExperienceSystem.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/level/parts/PreferredRewardPicker.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/AnalyticsReporter.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/SocialNetworkManager.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/CustomPartSet.h"
#include "game/ui/GameData.h"
#include "game/ui/UserSettings.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// Reads and writes of GameProgress here all pass this same value, so a flag is looked up where it
// was stored.
constexpr int32_t kOwnedStorage = 1;

rt::String* OwnedText(const char* text)
{
    return rt::StringNew(text);
}

// The name doubles as the storage key, so two parts of the same name share their flags and a
// renamed part loses its own. A null part raises instead of producing a key.
rt::String* NameOf(BasePart* part)
{
    if (part == nullptr)
        rt::RaiseNullReferenceException();
    return part->get_name();
}

// Asked for every frame the picker builds: the key is put together in the new string's own characters.
rt::String* Keyed(rt::String* prefix, BasePart* part)
{
    rt::String* name = NameOf(part);
    const int32_t prefixLength = rt::StringLength(prefix), nameLength = rt::StringLength(name);
    // Lengths count UTF-16 units: a prefix of 5 and a name of 8 give a string of 13, with the name
    // copied in from index 5. Writing through the cast is possible only because nobody else holds
    // the new string yet.
    rt::String* key = rt::StringNewUninitialized(prefixLength + nameLength);
    auto* chars = const_cast<char16_t*>(rt::StringChars(key));
    std::copy_n(rt::StringChars(prefix), prefixLength, chars);
    std::copy_n(rt::StringChars(name), nameLength, chars + prefixLength);
    return key;
}

// Walks the sets in their stored order, so a part listed in two sets is visited twice. Missing
// data, sets or variant lists are skipped, but a null entry in a variant list is handed to the
// visitor as it is.
template <class Visit> void ForEachCustomPart(Visit visit)
{
    GameData* data = CollectibleProgress::Data();
    rt::List<CustomPartSet*>* sets = data != nullptr ? data->m_customPartSets : nullptr;
    for (int32_t i = 0; sets != nullptr && i < sets->get_Count(); ++i)
    {
        CustomPartSet* set = sets->get_Item(i);
        rt::List<BasePart*>* parts = set != nullptr ? set->m_variants : nullptr;
        for (int32_t j = 0; parts != nullptr && j < parts->get_Count(); ++j)
            visit(parts->get_Item(j));
    }
}

// The key of the selected custom part of a part type; null when the player is signed in without a
// session (the choice then has no owner).
rt::String* SelectedKey(int32_t partType)
{
    std::string prefix;
    if (SocialNetworkManager::IsLoggedIn())
    {
        OnlineSessionInfo* session = OnlineServicesManager::get_Session();
        if (session == nullptr)
            return nullptr;
        // The player id in front keeps the choices of several players on one device apart; without
        // a login the key starts at the infix.
        prefix = rt::StringToUtf8(session->get_PlayerId()) + CollectibleProgress::kPlayerSeparator;
    }
    return rt::StringNew(
        (prefix + CollectibleProgress::kSelectedInfix + std::string(vehicle::PartTypeNameView(partType)))
            .c_str());
}

// Tries the preferred picker first, whose answer is returned without a test against the mask or
// the pool flag. Otherwise it draws from the tier's list and returns null when no part there is in
// the wanted pool.
BasePart* PickWithFlag(int32_t tier, int32_t mask, bool rewardPool)
{
    if (PreferredRewardPicker* picker = PreferredRewardPicker::GetOrCreate(); !picker->IsExhausted())
    {
        BasePart* preferred = nullptr;
        if (picker->TryPick(tier, &preferred) && preferred != nullptr)
            return preferred;
    }
    rt::List<BasePart*>* list = CollectibleProgress::GetByTier(tier, mask);
    const int32_t count = list->get_Count();
    // Leaving here keeps the random range and the modulo below from working with a count of 0.
    if (count == 0)
        return nullptr;
    const int32_t start = TE::Random::Range(0, count);
    int32_t i = start;
    // Scans once around the list from the random start: with 5 parts and start 3 it looks at 3, 4,
    // 0, 1, 2 and then ends. The first part in the pool wins, so one that follows a run of
    // unsuitable parts is drawn more often than the others.
    do
    {
        BasePart* part = list->get_Item(i);
        if (part == nullptr)
            rt::RaiseNullReferenceException();
        if (rewardPool ? part->m_availableA : part->m_availableB)
            return part;
        i = (i + 1) % count;
    } while (i != start);
    return nullptr;
}
} // namespace

// Tiers outside 0 to 4 give an empty text, never null.
const char* custompart::TierName(int32_t tier)
{
    static const char* const kNames[] = {"Regular", "Common", "Rare", "Epic", "Legendary"};
    return tier >= 0 && tier <= 4 ? kNames[tier] : "";
}

GameData* CollectibleProgress::Data()
{
    return rt::As<GameData>(GameBehaviour::get_GameData());
}

// The collected flag is stored under the bare part name, without the prefixes that the new and
// used flags carry.
bool CollectibleProgress::IsCollected(BasePart* part)
{
    return GameProgress::GetBool(NameOf(part), false, kOwnedStorage, nullptr);
}

// A second unlock of the same part does nothing, so listeners and reports hear of a part once.
void CollectibleProgress::Unlock(BasePart* part, rt::String* source)
{
    if (IsCollected(part))
        return;
    // Drops the cached total before anything below can ask for it; a listener that calls
    // CountCollected gets a fresh count.
    s_collectedCount = -1;
    // The flag must be stored before ReportAchievements, which counts through IsCollected and
    // would otherwise leave this part out. The listeners after it also find the part collected and
    // its new flag set.
    GameProgress::SetBool(NameOf(part), true, kOwnedStorage);
    SetNew(part, true);
    SetUsed(part, false);
    ReportAchievements();
    if (s_collected != nullptr)
        s_collected->Invoke(part);
    // The menus hold no screen that lists the collection, so no screen is refreshed here.
    // The collection's totals, the part and its source, then the unlock's own report (each returns at
    // once while analytics is off).
    AnalyticsReporter::ReportCollectionCounts();
    AnalyticsReporter::ReportObjectEvent(part, source);
    if (AnalyticsReporter::IsEnabled())
    {
        auto* parameters = rt::NewObject<AnalyticsParameters>();
        parameters->set_Item(OwnedText("tier"), OwnedText(custompart::TierName(part->m_tier)));
        parameters->set_Item(OwnedText("category"), OwnedText("custom_part"));
        parameters->set_Item(OwnedText("action"), OwnedText("unlock"));
        parameters->set_Item(OwnedText("source"), source != nullptr ? source : OwnedText(""));
        parameters->set_Item(OwnedText("currency"), OwnedText("none"));
        parameters->set_Item(OwnedText("amount"), OwnedText("1"));
        AnalyticsReporter::ReportCollection(parameters);
    }
}

// Keeps the stored count in step with the flags by changing it only when a flag changes. From a
// count of 2, setting a part new gives 3, setting it again leaves 3, and clearing it gives 2.
void CollectibleProgress::SetNew(BasePart* part, bool value)
{
    rt::String* key = Keyed(RT_STR(kNewFormat), part);
    rt::String* countKey = OwnedText(kNewCountKey);
    if (value)
    {
        // Tests for the key, not its value: a part whose flag was cleared still has the key, so it
        // cannot become new a second time.
        if (GameProgress::HasKey(key, kOwnedStorage, nullptr))
            return;
        GameProgress::SetBool(key, true, kOwnedStorage);
        GameProgress::SetInt(countKey, GetNewCount() + 1, kOwnedStorage);
        return;
    }
    if (!GameProgress::GetBool(key, false, kOwnedStorage, nullptr))
        return;
    GameProgress::SetBool(key, false, kOwnedStorage);
    GameProgress::SetInt(countKey, GetNewCount() - 1, kOwnedStorage);
}

bool CollectibleProgress::IsNew(BasePart* part)
{
    return GameProgress::GetBool(Keyed(RT_STR(kNewFormat), part), false, kOwnedStorage, nullptr);
}

int32_t CollectibleProgress::GetNewCount()
{
    return GameProgress::GetInt(OwnedText(kNewCountKey), 0, kOwnedStorage, nullptr);
}

// Passing false only creates a missing entry and never takes back a true one. Passing true counts
// once: the first call stores the flag and awards experience, later ones return early.
void CollectibleProgress::SetUsed(BasePart* part, bool value)
{
    rt::String* key = Keyed(RT_STR(kUsedFormat), part);
    if (!value)
    {
        if (!GameProgress::HasKey(key, kOwnedStorage, nullptr))
            GameProgress::SetBool(key, false, kOwnedStorage);
        return;
    }
    if (GameProgress::GetBool(key, false, kOwnedStorage, nullptr))
        return;
    // Stored before the award, so a nested call for the same part would stop at the check above.
    GameProgress::SetBool(key, true, kOwnedStorage);
    int32_t source = kFirstUseSource;
    switch (part->m_tier)
    {
    case 2:
        source = kFirstUseSourceTier2;
        break;
    case 3:
        source = kFirstUseSourceTier3;
        break;
    case 4:
        source = kFirstUseSourceTier4;
        break;
    // Tier 1, like any tier without a case of its own, keeps the general first-use source.
    default:
        break;
    }
    if (ExperienceSystem* levels = ExperienceSystem::get_Instance(); !TE::Object::RtIsNull(levels))
        levels->Award(source);
}

bool CollectibleProgress::IsUsed(BasePart* part)
{
    return GameProgress::GetBool(Keyed(RT_STR(kUsedFormat), part), false, kOwnedStorage, nullptr);
}

// A part passes only if it has all the bits of the mask, so mask 0 accepts any part but null. An
// uncollected part with only m_availableA set passes kNotCollected | kInRewardPool but fails once
// kInEventPool is added. No bit asks for collected parts.
bool CollectibleProgress::Matches(BasePart* part, int32_t mask)
{
    if (part == nullptr)
        return false;
    const int32_t own = (IsCollected(part) ? 0 : custompart::kNotCollected) |
                        (part->m_availableA ? custompart::kInRewardPool : 0) |
                        (part->m_availableB ? custompart::kInEventPool : 0);
    return (own & mask) == mask;
}

int32_t CollectibleProgress::CountCollected(bool byTier, int32_t tier)
{
    // Only the total over all tiers is cached, and 0 is a valid cached value; a count for one tier
    // walks the sets each time.
    if (!byTier && s_collectedCount >= 0)
        return s_collectedCount;
    int32_t count = 0;
    ForEachCustomPart(
        [&](BasePart* part)
        {
            if (IsCollected(part) && (!byTier || part->m_tier == tier))
                ++count;
        });
    if (!byTier)
        s_collectedCount = count;
    return count;
}

// Accepts tiers 0 to 3 and raises for others. A negative entry in s_tierTotals means no fixed
// total, so the parts are counted instead.
int32_t CollectibleProgress::GetTotal(int32_t tier)
{
    if (tier < 0 || tier > 3)
        rt::RaiseIndexOutOfRangeException();
    const int32_t entry = s_tierTotals[tier];
    return entry >= 0 ? entry : GetByTier(tier, 0)->get_Count();
}

// Returns a new list on each call, empty rather than null when there is no data; GetTotal and the
// pick methods use the result without a null check.
rt::List<BasePart*>* CollectibleProgress::GetByTier(int32_t tier, int32_t mask)
{
    auto* result = rt::NewObject<rt::List<BasePart*>>();
    GameData* data = Data();
    if (data == nullptr)
        return result;
    // Tier 0 stands for the ordinary part prefabs, not the custom sets. The mask is not tested on
    // them: any mask but 0 gives an empty list.
    if (tier == 0)
    {
        if (mask != 0)
            return result;
        for (int32_t i = 0; data->m_partPrefabs != nullptr && i < data->m_partPrefabs->get_Count(); ++i)
            result->Add(data->m_partPrefabs->get_Item(i));
        return result;
    }
    ForEachCustomPart(
        [&](BasePart* part)
        {
            if (part != nullptr && part->m_tier == tier && Matches(part, mask))
                result->Add(part);
        });
    return result;
}

rt::List<BasePart*>* CollectibleProgress::GetCustomParts(int32_t partType, int32_t tier, bool onlyUncollected)
{
    auto* result = rt::NewObject<rt::List<BasePart*>>();
    GameData* data = Data();
    rt::List<CustomPartSet*>* sets = data != nullptr ? data->m_customPartSets : nullptr;
    for (int32_t i = 0; sets != nullptr && i < sets->get_Count(); ++i)
    {
        CustomPartSet* set = sets->get_Item(i);
        // Only the first set of the part type is read; the break below ends the search even if
        // none of its variants fit.
        if (set == nullptr || set->m_partType != partType)
            continue;
        for (int32_t j = 0; set->m_variants != nullptr && j < set->m_variants->get_Count(); ++j)
        {
            BasePart* part = set->m_variants->get_Item(j);
            // The null test must stay first, as IsCollected raises on null. A negative tier
            // accepts all tiers.
            if (part != nullptr && (tier < 0 || part->m_tier == tier) &&
                (!onlyUncollected || !IsCollected(part)))
                result->Add(part);
        }
        break;
    }
    return result;
}

rt::List<BasePart*>* CollectibleProgress::GetCustomPartsOfType(int32_t partType, bool onlyUncollected)
{
    return GetCustomParts(partType, -1, onlyUncollected);
}

// Applies the filter GetByTier uses for custom parts, without building a list. For tier 0 the two
// differ: this still looks through the custom sets, while GetByTier lists the ordinary prefabs.
int32_t CollectibleProgress::CountMatching(int32_t tier, int32_t mask)
{
    int32_t count = 0;
    ForEachCustomPart(
        [&](BasePart* part)
        {
            if (part != nullptr && part->m_tier == tier && Matches(part, mask))
                ++count;
        });
    return count;
}

// Draws among parts with m_availableA set; the mask narrows the list further, for example to
// uncollected parts.
BasePart* CollectibleProgress::PickFromRewardPool(int32_t tier, int32_t mask)
{
    return PickWithFlag(tier, mask, true);
}

// The same draw as PickFromRewardPool, but with m_availableB as the condition.
BasePart* CollectibleProgress::PickFromEventPool(int32_t tier, int32_t mask)
{
    return PickWithFlag(tier, mask, false);
}

// Ignores the preferred picker and both pool flags unless the mask asks for a pool; null when
// nothing matches.
BasePart* CollectibleProgress::PickAny(int32_t tier, int32_t mask)
{
    rt::List<BasePart*>* list = GetByTier(tier, mask);
    if (list->get_Count() == 0)
        return nullptr;
    return list->get_Item(TE::Random::Range(0, list->get_Count()));
}

void CollectibleProgress::SetSelectedCustomPart(int32_t partType, int32_t index)
{
    // Without a key the choice has no owner and is dropped, so nothing is written or saved.
    if (rt::String* key = SelectedKey(partType); key != nullptr)
    {
        UserSettings::SetInt(key, index);
        UserSettings::Save();
    }
}

int32_t CollectibleProgress::GetSelectedCustomPart(int32_t partType)
{
    rt::String* key = SelectedKey(partType);
    // Index 0 is the answer both when nothing was stored and when there is no key.
    return key != nullptr ? UserSettings::GetInt(key, 0) : 0;
}

// Counts the collected parts of tiers 1 to 3 afresh and reports them. Returns null, without
// counting, while there is no achievement manager, so callers must expect that.
CollectionCounts* CollectibleProgress::ReportAchievements()
{
    if (!AchievementManager::IsInstantiated())
        return nullptr;
    auto* counts = rt::NewObject<CollectionCounts>();
    bool special = false;
    for (int32_t tier = 1; tier <= 3; ++tier)
    {
        rt::List<BasePart*>* parts = GetByTier(tier, 0);
        int32_t count = 0;
        for (int32_t i = 0; i < parts->get_Count(); ++i)
        {
            BasePart* part = parts->get_Item(i);
            if (!IsCollected(part))
                continue;
            ++count;
            // One collected part with the tag is enough, whichever of the three tiers it is in.
            if (part->m_features != nullptr && part->m_features->Contains(OwnedText(kSpecialTag)))
                special = true;
        }
        (tier == 1 ? counts->m_tier1 : tier == 2 ? counts->m_tier2 : counts->m_tier3) = count;
    }
    AchievementManager* manager = AchievementManager::get_Instance();
    const char* keys[] = {kTier1Achievement, kTier2Achievement, kTier3Achievement};
    const int32_t values[] = {counts->m_tier1, counts->m_tier2, counts->m_tier3};
    // Tiers with nothing collected are left out: counts of 4, 0 and 1 report the first and third
    // achievement only.
    for (int32_t i = 0; i < 3; ++i)
        if (values[i] > 0)
            manager->ReportProgressIfTracked(OwnedText(keys[i]), AchievementCount::Make(values[i])->AtLeast(),
                                             100.0);
    if (special)
        manager->ReportProgress(OwnedText(kSpecialAchievement), 100.0f);
    return counts;
}

void CollectibleProgress::RegisterClass(rt::Image* image)
{
    constexpr auto S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::RegisterDelegate<CustomPartEvent>(image, game::kGameNamespace, "CustomPartEvent");
    rt::ClassBuilder<CollectionCounts>(image, game::kGameNamespace, "CollectionCounts", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(CollectionCounts, m_tier1, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(CollectionCounts, m_tier2, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(CollectionCounts, m_tier3, rt::FieldAttr::Public);
    using C = CollectibleProgress;
    // Data and GetCustomPartsOfType are not registered here, so the runtime class does not list
    // them; C++ callers use them directly.
    rt::ClassBuilder<C>(image, game::kGameNamespace, "CollectibleProgress", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(C, s_collectedCount, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(C, s_collected, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(C, IsCollected, S)
        .TORVO_RT_METHOD(C, Unlock, S)
        .TORVO_RT_METHOD(C, SetNew, S)
        .TORVO_RT_METHOD(C, IsNew, S)
        .TORVO_RT_METHOD(C, HasNewItems, S)
        .TORVO_RT_METHOD(C, GetNewCount, S)
        .TORVO_RT_METHOD(C, SetUsed, S)
        .TORVO_RT_METHOD(C, IsUsed, S)
        .TORVO_RT_METHOD(C, Matches, S)
        .TORVO_RT_METHOD(C, CountCollected, S)
        .TORVO_RT_METHOD(C, GetTotal, S)
        .TORVO_RT_METHOD(C, GetByTier, S)
        .TORVO_RT_METHOD(C, GetCustomParts, S)
        .TORVO_RT_METHOD(C, CountMatching, S)
        .TORVO_RT_METHOD(C, PickFromRewardPool, S)
        .TORVO_RT_METHOD(C, PickFromEventPool, S)
        .TORVO_RT_METHOD(C, PickAny, S)
        .TORVO_RT_METHOD(C, SetSelectedCustomPart, S)
        .TORVO_RT_METHOD(C, GetSelectedCustomPart, S)
        .TORVO_RT_METHOD(C, ReportAchievements, S);
}
