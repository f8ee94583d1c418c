// What the player owns of the custom parts: the alternative looks of vehicle parts listed per part type
// in the game data's custom-part sets (index 0 is the default part, custom parts count from 1). Every
// state lives in the local progress store under keys made from the custom part's object name: the
// collected flag, the new flag (at most once in a part's life) with its count, and the used flag (its
// first setting pays experience). The choice of custom part per part type is a per-user setting. Beside
// them: the lists, counts and random draws the reward screens, the customization panel, the parts bar
// and the level objects need, and the collection achievements.
//
// Pool flags of a part: BasePart::m_availableA is "may be handed out by the reward draws",
// m_availableB "by the event draw"; m_features holds its tags.
#pragma once

#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

struct BasePart;
struct GameData;

struct CustomPartEvent : rt::TypedDelegate<void(BasePart*)>
{
};

// The tier counts captured by ReportAchievements.
struct CollectionCounts : rt::Object
{
    int32_t m_tier1;
    int32_t m_tier2;
    int32_t m_tier3;

    void Ctor() {}
    bool HasTier1(int32_t n) { return m_tier1 >= n; }
    bool HasTier2(int32_t n) { return m_tier2 >= n; }
    bool HasTier3(int32_t n) { return m_tier3 >= n; }
};

namespace custompart
{
// Filter mask bits.
enum : int32_t
{
    kNotCollected = 1,
    kInRewardPool = 2,
    kInEventPool = 4,
};
// The member name of a tier (0 default, 1 to 4 custom), the empty text outside 0..4.
const char* TierName(int32_t tier);
} // namespace custompart

struct CollectibleProgress : rt::Object
{
    static constexpr const char* kNewFormat = "CustomPartNew_";
    static constexpr const char* kUsedFormat = "CustomPartUsed_";
    static constexpr const char* kNewCountKey = "CustomPartNewCount";
    static constexpr const char* kSelectedInfix = "SelectedCustomPart_";
    static constexpr const char* kPlayerSeparator = "|";
    static constexpr const char* kSpecialTag = "SpecialCustomPart";
    static constexpr const char* kTier1Achievement = "custom_parts_common";
    static constexpr const char* kTier2Achievement = "custom_parts_rare";
    static constexpr const char* kTier3Achievement = "custom_parts_epic";
    static constexpr const char* kSpecialAchievement = "custom_parts_special";
    static constexpr const char* kUnlockEvent = "CustomPartUnlocked";
    // Experience sources of a first use, by tier (any tier but 2, 3 and 4 pays the first).
    static constexpr int32_t kFirstUseSource = 16;
    static constexpr int32_t kFirstUseSourceTier2 = 17;
    static constexpr int32_t kFirstUseSourceTier3 = 18;
    static constexpr int32_t kFirstUseSourceTier4 = 26;

    // -1: unknown, counted again at the next CountCollected(false, ...).
    static inline int32_t s_collectedCount = -1;
    // The totals of tiers 0 to 3; a negative entry counts the list.
    static inline int32_t s_tierTotals[4] = {-1, -1, -1, -1};
    static inline CustomPartEvent* s_collected = nullptr;

    static void add_Collected(CustomPartEvent* h) { rt::EventAdd(s_collected, h); }
    static void remove_Collected(CustomPartEvent* h) { rt::EventRemove(s_collected, h); }

    static bool IsCollected(BasePart* part);
    // Owns the part (nothing when it is owned already): flags it collected, new and not yet used,
    // reports the collection achievements, raises Collected and reports the unlock with its source.
    static void Unlock(BasePart* part, rt::String* source);
    static void SetNew(BasePart* part, bool value);
    static bool IsNew(BasePart* part);
    static bool HasNewItems() { return GetNewCount() > 0; }
    static int32_t GetNewCount();
    static void SetUsed(BasePart* part, bool value);
    static bool IsUsed(BasePart* part);
    static bool Matches(BasePart* part, int32_t mask);
    static int32_t CountCollected(bool byTier, int32_t tier);
    static int32_t GetTotal(int32_t tier);
    // Tier 0: the game data's default parts (only with mask 0); tiers 1 and up: the custom parts of that
    // tier passing the mask, in set and list order. Never null.
    static rt::List<BasePart*>* GetByTier(int32_t tier, int32_t mask);
    static rt::List<BasePart*>* GetCustomParts(int32_t partType, int32_t tier, bool onlyUncollected);
    static rt::List<BasePart*>* GetCustomPartsOfType(int32_t partType, bool onlyUncollected);
    static int32_t CountMatching(int32_t tier, int32_t mask);
    static BasePart* PickFromRewardPool(int32_t tier, int32_t mask);
    static BasePart* PickFromEventPool(int32_t tier, int32_t mask);
    static BasePart* PickAny(int32_t tier, int32_t mask);
    static void SetSelectedCustomPart(int32_t partType, int32_t index);
    static int32_t GetSelectedCustomPart(int32_t partType);
    static CollectionCounts* ReportAchievements();

    // The game data the lists come from (null when there is none).
    static GameData* Data();
    static void RegisterClass(rt::Image* image);
};
