// Chooses a custom part to hand out before the general reward draws. Its categories are part types named
// in the configuration: a default category and an ordered list. The first successful pick searches the
// default category only; every later one walks the listed categories from a random start and takes a
// random uncollected part of the asked tier that the reward draws may hand out, then marks that category
// finished in the local progress (so each listed category rewards once through the picker). When every
// configured category is finished the picker is exhausted.
#pragma once

#include "game/core/Singleton.h"
#include "platform/runtime/List.h"

struct BasePart;
struct GameAction;

struct PreferredRewardPicker : Singleton<PreferredRewardPicker>
{
    int32_t m_defaultCategory;
    rt::List<int32_t>* m_candidates;
    bool m_loaded;
    int32_t m_configuredCount;
    GameAction* m_onConfigurationLoaded;

    static constexpr const char* kObjectName = "PreferredRewardPicker";
    // Configuration: the default category's section and key; the list's section, count key and key prefix.
    static constexpr const char* kDefaultSection = "reward_preference";
    static constexpr const char* kDefaultKey = "default";
    static constexpr const char* kListSection = "reward_categories";
    static constexpr const char* kCountKey = "count";
    static constexpr const char* kCategoryPrefix = "category_";
    // Local progress keys.
    static constexpr const char* kFinishedCountKey = "PreferredRewardFinished";
    static constexpr const char* kStartedKey = "PreferredRewardStarted";
    static constexpr const char* kFinishedPrefix = "PreferredRewardDone_";

    void Ctor();
    void Awake();
    void OnDestroy();
    static PreferredRewardPicker* GetOrCreate();
    bool get_IsLoaded() { return m_loaded; }
    void LoadConfiguration();
    bool IsExhausted();
    // True with the drawn part in *part; false (and null) when no candidate category has one.
    bool TryPick(int32_t tier, BasePart** part);
    static bool TryParseCategory(rt::String* name, int32_t* category);

    static int32_t GetFinishedCount();
    static void SetFinishedCount(int32_t count);
    static bool GetStarted();
    static void SetStarted(bool started);
    static bool IsCategoryFinished(int32_t category);
    void SetCategoryFinished(int32_t category, bool finished);

    static void RegisterClass(rt::Image* image);
};
