/*
 * Chooses one vehicle part from a seed that the backend's title data supplies. Start fetches the
 * seed at once or waits for the login, and the answer runs through OnSeedReceived to ApplySeed,
 * which draws the part and notifies m_onPartChosen. m_isFetching allows one request at a time and
 * is cleared on success and failure alike.
 */
#include "game/level/cakerace/BonusPartSelector.h"

#include "engine/scripting/api/math/Random.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/services/BackendIntegration.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TE = TorvoEngine;

namespace bonus_part_selector
{
// Puts the engine generator's state back when the choice ends, whichever way it ends.
struct RandomStateGuard
{
    TE::Random::State held = TE::Random::get_state();
    ~RandomStateGuard() { TE::Random::set_state(held); }
};
} // namespace bonus_part_selector

void BonusPartSelector::Start()
{
    if (BackendIntegration::get_IsLoggedIn())
        FetchSeed();
    else
        BackendIntegration::add_LoggedIn(
            rt::NewDelegate<BackendLoggedIn, &BonusPartSelector::OnLoggedIn>(this));
    SetAsPersistentInstance();
}

// A call during a running fetch does nothing; the answer under way serves both callers.
void BonusPartSelector::FetchSeed()
{
    if (m_isFetching)
        return;
    m_isFetching = true;
    auto* keys = rt::NewList<rt::String*>();
    keys->Add(rt::StringNew(kSeedKey));
    BackendIntegration::GetTitleData(
        keys, rt::NewDelegate<TitleDataAnswer, &BonusPartSelector::OnTitleData>(this),
        rt::NewDelegate<TitleDataError, &BonusPartSelector::OnTitleDataFailed>(this));
}

void BonusPartSelector::OnTitleData(rt::Dictionary<rt::String*, rt::String*>* values)
{
    rt::String* text = nullptr;
    if (values != nullptr && values->TryGetValue(rt::StringNew(kSeedKey), &text))
        OnSeedReceived(text);
    else
        OnFetchFailed();
}

// A missing or unreadable seed leaves the selected part unchanged, but still ends the fetch so
// that another can start.
void BonusPartSelector::OnSeedReceived(rt::String* seedText)
{
    int32_t seed = 0;
    if (seedText != nullptr && rt::Int32TryParse(seedText, &seed, true))
        ApplySeed(seed);
    m_isFetching = false;
}

void BonusPartSelector::ApplySeed(int32_t seed)
{
    // The guard must be made before InitState, or it would save the already seeded state.
    bonus_part_selector::RandomStateGuard guard;
    m_seed = seed;
    TE::Random::InitState(seed);
    const int32_t category = TE::Random::Range(0, kCategoryCount);
    // Category 0 draws from tier 0, the others from tier 2.
    rt::List<BasePart*>* parts = CollectibleProgress::GetByTier(category, category == 0 ? 0 : 2);
    if (parts != nullptr && parts->get_Count() > 0)
        m_selectedPart = parts->get_Item(TE::Random::Range(0, parts->get_Count()));
    // Raised even if the part list was empty, so a listener may find no selected part.
    if (m_onPartChosen != nullptr)
        m_onPartChosen->Invoke();
}

// The selection is null from here until a seed has been applied.
void BonusPartSelector::Refresh()
{
    m_selectedPart = nullptr;
    FetchSeed();
}

// Gives null when there is no live selector, and the setter then does nothing.
BasePart* BonusPartSelector::get_SelectedPart()
{
    BonusPartSelector* selector = get_Instance();
    return TE::Object::op_Implicit(selector) ? selector->m_selectedPart : nullptr;
}

void BonusPartSelector::set_SelectedPart(BasePart* part)
{
    if (BonusPartSelector* selector = get_Instance(); TE::Object::op_Implicit(selector))
        selector->m_selectedPart = part;
}

// Repeats the first draw of ApplySeed. Both must keep the same range and position in the sequence,
// or the category reported here would differ from the one used.
int32_t BonusPartSelector::CategoryOfSeed(int32_t seed)
{
    bonus_part_selector::RandomStateGuard guard;
    TE::Random::InitState(seed);
    return TE::Random::Range(0, kCategoryCount);
}

void BonusPartSelector::RegisterClass(rt::Image* image)
{
    using B = BonusPartSelector;
    rt::ClassOf<Singleton<B>>();
    rt::ClassBuilder<B, Singleton<B>>(image, game::kGameNamespace, "BonusPartSelector", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(B, m_onPartChosen)
        .TORVO_RT_FIELD(B, m_isFetching, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(B, m_seed, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(B, m_selectedPart, rt::FieldAttr::Private)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, FetchSeed)
        .TORVO_RT_METHOD(B, OnLoggedIn)
        .TORVO_RT_METHOD(B, OnTitleData)
        .TORVO_RT_METHOD(B, OnTitleDataFailed)
        .TORVO_RT_METHOD(B, ApplySeed)
        .TORVO_RT_METHOD(B, Refresh);
}
