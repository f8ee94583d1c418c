/*
 * Hands out custom parts by category and remembers in the local progress what has been given.
 * Awake runs LoadConfiguration at once or leaves it to the configuration's loaded event, and that
 * method fills m_candidates with the listed categories not yet finished. TryPick draws from this
 * list and, on success, stores either the started flag or the finished category. Until the list
 * has been filled, TryPick finds no candidates and returns false.
 */
#include "game/level/parts/PreferredRewardPicker.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Random.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/ConfigData.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/ui/GameConfiguration.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/lib/Format.h"

namespace TE = TorvoEngine;

namespace
{
constexpr int32_t kPickerStorage = 1;

rt::String* PickerText(const char* text)
{
    return rt::StringNew(text);
}

// The key is built from the part type's number, so type 7 gives "PreferredRewardDone_7".
// Reordering the configured list therefore keeps the saved progress, while renumbering the part
// types would attach it to other categories.
rt::String* CategoryKey(int32_t category)
{
    return rt::StringNew((PreferredRewardPicker::kFinishedPrefix + std::to_string(category)).c_str());
}
} // namespace

void PreferredRewardPicker::Ctor()
{
    Singleton<PreferredRewardPicker>::Ctor();
}

void PreferredRewardPicker::Awake()
{
    SetAsPersistentInstance();
    if (GameConfiguration::get_IsLoaded())
    {
        LoadConfiguration();
        return;
    }
    m_onConfigurationLoaded = rt::NewDelegate<GameAction, &PreferredRewardPicker::LoadConfiguration>(this);
    GameConfiguration::add_Loaded(m_onConfigurationLoaded);
}

// The delegate is bound to this object, so it has to leave the event before the object goes. It is
// null when the configuration was already loaded in Awake, and then there is nothing to remove.
void PreferredRewardPicker::OnDestroy()
{
    if (m_onConfigurationLoaded != nullptr)
        GameConfiguration::remove_Loaded(m_onConfigurationLoaded);
    m_onConfigurationLoaded = nullptr;
}

// Stores the new picker in s_instance itself, in addition to whatever Awake does for the
// persistent instance.
PreferredRewardPicker* PreferredRewardPicker::GetOrCreate()
{
    if (IsInstantiated())
        return s_instance;
    auto* holder = rt::NewObject<TE::GameObject>(PickerText(kObjectName));
    PreferredRewardPicker* picker = holder->AddComponent<PreferredRewardPicker>();
    s_instance = picker;
    return picker;
}

// A negative part type means the name is unknown; *category is then left untouched.
bool PreferredRewardPicker::TryParseCategory(rt::String* name, int32_t* category)
{
    const int32_t value = vehicle::PartTypeFromName(rt::StringToUtf8(name).c_str());
    if (value < 0)
        return false;
    *category = value;
    return true;
}

// Starts from a new list, so a repeated call does not add categories twice. An unknown category
// name or a missing numbered key returns early, before m_loaded is set. A missing default section
// or key is accepted and leaves m_defaultCategory as it was, but a missing list section raises an
// exception.
void PreferredRewardPicker::LoadConfiguration()
{
    m_candidates = rt::NewObject<rt::List<int32_t>>();
    ConfigData* first = GameConfiguration::GetSection(PickerText(kDefaultSection));
    ConfigData* second = GameConfiguration::GetSection(PickerText(kListSection));
    if (first != nullptr && first->HasKey(PickerText(kDefaultKey)))
    {
        int32_t category = 0;
        if (!TryParseCategory(first->GetValue(PickerText(kDefaultKey)), &category))
            return;
        m_defaultCategory = category;
    }
    if (second == nullptr)
        rt::RaiseNullReferenceException("PreferredRewardPicker: the configuration has no section %s",
                                        kListSection);
    if (second->HasKey(PickerText(kCountKey)))
    {
        int32_t count = 0;
        if (rt::Int32TryParse(second->GetValue(PickerText(kCountKey)), &count, true))
        {
            m_configuredCount = count;
            for (int32_t i = 0; i < count; ++i)
            {
                rt::String* key = rt::StringNew((kCategoryPrefix + std::to_string(i)).c_str());
                int32_t category = 0;
                if (!second->HasKey(key) || !TryParseCategory(second->GetValue(key), &category))
                    return;
                // Finished categories stay out of the draw but still count in m_configuredCount.
                // With three configured and one finished earlier, the list holds two, and
                // IsExhausted compares 1 with 3.
                if (!IsCategoryFinished(category))
                    m_candidates->Add(category);
            }
        }
    }
    m_loaded = true;
}

bool PreferredRewardPicker::IsExhausted()
{
    return GetFinishedCount() >= m_configuredCount;
}

bool PreferredRewardPicker::TryPick(int32_t tier, BasePart** part)
{
    *part = nullptr;
    const int32_t n = m_candidates != nullptr ? m_candidates->get_Count() : 0;
    // This also ends a first pick, although that one would search the default category and not the
    // list.
    if (n == 0)
        return false;
    // The random index is where the walk ends: d moves on before it is used, so each index is
    // visited once and c comes last. With n = 4 and c = 2 the order is 3, 0, 1, 2; with n = 1 the
    // single index is tried once.
    const int32_t c = TE::Random::Range(0, n);
    int32_t d = c;
    do
    {
        d = (d + 1) % n;
        const bool started = GetStarted();
        // Until a first pick has succeeded, d has no influence on the category searched.
        const int32_t category = started ? m_candidates->get_Item(d) : m_defaultCategory;
        rt::List<BasePart*>* parts = CollectibleProgress::GetCustomParts(category, tier, true);
        const int32_t count = parts->get_Count();
        if (count > 0)
        {
            // The parts are walked in the same ring order, so a random start still reaches each
            // part before the category is given up.
            const int32_t m0 = TE::Random::Range(0, count);
            int32_t m = m0;
            do
            {
                m = (m + 1) % count;
                BasePart* candidate = parts->get_Item(m);
                if (candidate == nullptr)
                    rt::RaiseNullReferenceException();
                if (candidate->m_availableA)
                {
                    *part = candidate;
                    // The first success sets the started flag and does not mark the default
                    // category finished, so that category can still reward if it is also listed.
                    if (started)
                        SetCategoryFinished(category, true);
                    else
                        SetStarted(true);
                    // The return must follow at once: SetCategoryFinished has shortened
                    // m_candidates, so n and d no longer fit it.
                    return true;
                }
            } while (m != m0);
        }
    } while (d != c);
    return false;
}

int32_t PreferredRewardPicker::GetFinishedCount()
{
    return GameProgress::GetInt(PickerText(kFinishedCountKey), 0, kPickerStorage, nullptr);
}

void PreferredRewardPicker::SetFinishedCount(int32_t count)
{
    GameProgress::SetInt(PickerText(kFinishedCountKey), count, kPickerStorage);
}

bool PreferredRewardPicker::GetStarted()
{
    return GameProgress::GetBool(PickerText(kStartedKey), false, kPickerStorage, nullptr);
}

void PreferredRewardPicker::SetStarted(bool started)
{
    GameProgress::SetBool(PickerText(kStartedKey), started, kPickerStorage);
}

bool PreferredRewardPicker::IsCategoryFinished(int32_t category)
{
    return GameProgress::GetBool(CategoryKey(category), false, kPickerStorage, nullptr);
}

// The count goes up on each call with true, without a look at the stored flag, so a category must
// be passed once or it is counted twice. TryPick keeps to this by drawing from m_candidates, which
// the category leaves here. With false, just the stored flag changes.
void PreferredRewardPicker::SetCategoryFinished(int32_t category, bool finished)
{
    if (finished)
    {
        if (m_candidates != nullptr)
            m_candidates->Remove(category);
        SetFinishedCount(GetFinishedCount() + 1);
    }
    GameProgress::SetBool(CategoryKey(category), finished, kPickerStorage);
}

void PreferredRewardPicker::RegisterClass(rt::Image* image)
{
    using P = PreferredRewardPicker;
    constexpr auto S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr auto F = rt::FieldAttr::Private;
    rt::ClassOf<Singleton<P>>();
    rt::ClassBuilder<P, Singleton<P>>(image, game::kGameNamespace, "PreferredRewardPicker",
                                      rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_defaultCategory, F)
        .TORVO_RT_FIELD(P, m_candidates, F)
        .TORVO_RT_FIELD(P, m_loaded, F)
        .TORVO_RT_FIELD(P, m_configuredCount, F)
        .TORVO_RT_FIELD(P, m_onConfigurationLoaded, F)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Awake)
        .TORVO_RT_METHOD(P, OnDestroy)
        .TORVO_RT_METHOD(P, GetOrCreate, S)
        .TORVO_RT_METHOD(P, get_IsLoaded)
        .TORVO_RT_METHOD(P, LoadConfiguration)
        .TORVO_RT_METHOD(P, IsExhausted)
        .TORVO_RT_METHOD(P, GetFinishedCount, S)
        .TORVO_RT_METHOD(P, SetFinishedCount, S)
        .TORVO_RT_METHOD(P, GetStarted, S)
        .TORVO_RT_METHOD(P, SetStarted, S)
        .TORVO_RT_METHOD(P, IsCategoryFinished, S)
        .TORVO_RT_METHOD(P, SetCategoryFinished);
}
