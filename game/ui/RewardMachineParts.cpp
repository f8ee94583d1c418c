/*
 * Supplies the pieces around the reward machine: which rewards are still to be had, the machine's
 * sounds, its extended mode, the menu button, the bonus dialog and two displays. What must last
 * goes through GameProgress: a collected mark per reward, the seen flag of the button and the
 * feature flag of the companion, so the objects can be rebuilt from it in each scene. The
 * catalogue's counts and picks share one availability test, on which the machine's loading,
 * redeeming and status row rest. Button and dialog subscribe to outside events and must take their
 * handlers off again when destroyed.
 */
#include "game/ui/RewardMachineParts.h"

#include <algorithm>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/level/shop/ShopManager.h"
#include "game/services/AnalyticsReporter.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/RewardMachineScreen.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace reward_machine_parts
{
// The engine's own conversion decides, not a comparison with null, so references the scene left
// empty and objects the engine no longer counts as existing go the same way.
bool PartLive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

rt::String* PartText(const char* text)
{
    return rt::StringNew(text);
}

void PartLog(const std::string& line)
{
    TE::Debug::Log(rt::StringNew(line.c_str()));
}
} // namespace reward_machine_parts

using namespace reward_machine_parts;

// ---- the catalogue

void RewardCatalogEntry::RegisterClass(rt::Image* image)
{
    using E = RewardCatalogEntry;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<E>(image, game::kGameNamespace, "RewardCatalogEntry",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(E, m_tier, Pub)
        .TORVO_RT_FIELD(E, m_kind, Pub)
        .TORVO_RT_FIELD(E, m_id, Pub)
        .TORVO_RT_FIELD(E, m_model, Pub)
        .constructor<&E::Ctor>();
}

void RewardCatalog::Ctor()
{
    GameBehaviour::Ctor();
    m_entries = nullptr;
}

// Clears the shared pointer only when it still names this catalogue: if another one has run Awake
// since, that one stays registered.
void RewardCatalog::OnDestroy()
{
    if (s_instance == this)
        s_instance = nullptr;
}

// Searches the scene when the remembered catalogue is not live, for example when this is called
// before its Awake. Callers get a live catalogue or null, so a null test is enough for them.
RewardCatalog* RewardCatalog::get_Instance()
{
    if (!PartLive(s_instance))
        s_instance = game::FindLiveObject<RewardCatalog>(s_absent);
    return PartLive(s_instance) ? s_instance : nullptr;
}

// An entry without an identifier counts as unavailable, since its collected mark would have no key
// and it could be won again and again.
bool RewardCatalog::IsAvailable(RewardCatalogEntry* entry)
{
    return entry != nullptr && entry->m_id != nullptr &&
           !GameProgress::IsCollected(PartText(kCollectOwner), entry->m_id);
}

// Counts afresh from the stored marks on each call, so a reward marked collected drops out of the
// very next count.
int32_t RewardCatalog::CountForTier(int32_t tier)
{
    RewardCatalog* catalog = get_Instance();
    int32_t count = 0;
    for (int32_t i = 0;
         catalog != nullptr && catalog->m_entries != nullptr && i < catalog->m_entries->Length(); ++i)
        if (RewardCatalogEntry* e = (*catalog->m_entries)[i];
            e != nullptr && e->m_tier == tier && IsAvailable(e))
            ++count;
    return count;
}

// Works in two passes with the same test: count the candidates, draw a number, then walk the list
// again until the number has run down. With three available rewards and a draw of 1, the first is
// passed over and the second returned. Both passes must keep the same conditions, or the draw
// would no longer fit the walk.
RewardCatalogEntry* RewardCatalog::PickRandom(int32_t tier)
{
    const int32_t count = CountForTier(tier);
    if (count == 0)
        return nullptr;
    int32_t pick = TE::Random::RandomRangeInt(0, count);
    // Needs no null test: a count above 0 has already shown that the catalogue and its entries
    // exist.
    RewardCatalog* catalog = get_Instance();
    for (int32_t i = 0; i < catalog->m_entries->Length(); ++i)
        if (RewardCatalogEntry* e = (*catalog->m_entries)[i];
            e != nullptr && e->m_tier == tier && IsAvailable(e))
            if (pick-- == 0)
                return e;
    return nullptr;
}

// Goes by the order of the entries in the scene's list, so rearranging that list changes which
// collectible comes next.
RewardCatalogEntry* RewardCatalog::FindNextUncollected(int32_t tier)
{
    RewardCatalog* catalog = get_Instance();
    for (int32_t i = 0;
         catalog != nullptr && catalog->m_entries != nullptr && i < catalog->m_entries->Length(); ++i)
        if (RewardCatalogEntry* e = (*catalog->m_entries)[i];
            e != nullptr && e->m_tier == tier && IsAvailable(e))
            return e;
    return nullptr;
}

// Goes through IsAvailable, so null entries, entries without an identifier and rewards already
// collected are ignored.
void RewardCatalog::MarkCollected(RewardCatalogEntry* entry)
{
    if (IsAvailable(entry))
        GameProgress::Collect(PartText(kCollectOwner), entry->m_id, false);
}

// Names and prefabs are paired by position and the walk stops at the shorter list, so a name
// beyond the last prefab finds nothing. With a name listed twice the first one wins.
TE::GameObject* MachineSounds::Find(rt::String* name)
{
    for (int32_t i = 0; m_names != nullptr && m_sounds != nullptr && i < m_names->Length() && i < m_sounds->Length();
         ++i)
        if (rt::StringEquals((*m_names)[i], name))
            return (*m_sounds)[i];
    return nullptr;
}

TE::GameObject* MachineSounds::GetLoop(int32_t index)
{
    return index >= 0 && index < get_LoopCount() ? (*m_tierLoops)[index] : nullptr;
}

void MachineSounds::RegisterClass(rt::Image* image)
{
    using M = MachineSounds;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<M, TE::MonoBehaviour>(image, game::kGameNamespace, "MachineSounds", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(M, m_names, Pub)
        .TORVO_RT_FIELD(M, m_sounds, Pub)
        .TORVO_RT_FIELD(M, m_tierLoops, Pub)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, Find)
        .TORVO_RT_METHOD(M, get_LoopCount)
        .TORVO_RT_METHOD(M, GetLoop);
}

void RewardCatalog::RegisterClass(rt::Image* image)
{
    using C = RewardCatalog;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<C, GameBehaviour>(image, game::kGameNamespace, "RewardCatalog", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_entries, rt::FieldAttr::Public)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Awake)
        .TORVO_RT_METHOD(C, OnDestroy)
        .TORVO_RT_METHOD(C, CountForTier, St)
        .TORVO_RT_METHOD(C, PickRandom, St);
    // The entry class is registered along with the catalogue, so callers register only the
    // catalogue.
    RewardCatalogEntry::RegisterClass(image);
}

// ---- the companion

void MachineCompanion::Ctor()
{
    GameBehaviour::Ctor();
    m_extended = false;
    m_openingObjects = nullptr;
    m_opened = m_closed = m_changed = nullptr;
}

// Stays false until CloseSequence has run once. The machine's intro plays the opening effect only
// when it is true, so the extended look appears from the next intro on.
bool MachineCompanion::get_FeatureFlag()
{
    return GameProgress::GetBool(PartText(kFeatureKey), false, 1, nullptr);
}

void MachineCompanion::set_FeatureFlag(bool on)
{
    GameProgress::SetBool(PartText(kFeatureKey), on, 1);
}

// The objects are switched on before the notification, so listeners find them already active.
void MachineCompanion::OpenEffect()
{
    for (int32_t i = 0; m_openingObjects != nullptr && i < m_openingObjects->Length(); ++i)
        if (PartLive((*m_openingObjects)[i]))
            (*m_openingObjects)[i]->SetActive(true);
    if (m_opened != nullptr)
        m_opened->Invoke();
}

// Happens once per stored progress: as soon as the flag is set, later closings of the screen do
// nothing here.
void MachineCompanion::CloseEffect()
{
    if (m_extended && !get_FeatureFlag())
        StartCoroutine(CloseSequence());
}

// Waits one step before it acts and then tests itself again, as the companion may have gone in
// between. The flag is stored before m_closed is raised, so a listener that reads it sees true.
rt::Iterator MachineCompanion::CloseSequence()
{
    co_yield nullptr;
    if (!PartLive(this))
        co_return;
    set_FeatureFlag(true);
    if (m_closed != nullptr)
        m_closed->Invoke();
}

void MachineCompanion::RegisterClass(rt::Image* image)
{
    using M = MachineCompanion;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // The notifications are running state: registered as private and not serialized, unlike the
    // two settings the scene supplies.
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<M, GameBehaviour>(image, game::kGameNamespace, "MachineCompanion", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(M, m_extended, Pub)
        .TORVO_RT_FIELD(M, m_openingObjects, Pub)
        .TORVO_RT_FIELD(M, m_opened, P)
        .TORVO_RT_FIELD(M, m_closed, P)
        .TORVO_RT_FIELD(M, m_changed, P)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, get_IsExtended)
        .TORVO_RT_METHOD(M, OpenEffect)
        .TORVO_RT_METHOD(M, CloseEffect);
}

// With no subscriber the delegate is null, which is the normal state when no button is waiting.
void MachineUnlockNotifier::Raise()
{
    if (s_unlocked != nullptr)
        s_unlocked->Invoke();
}

void MachineUnlockNotifier::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<MachineUnlockNotifier>(image, game::kGameNamespace, "MachineUnlockNotifier",
                                            rt::TypeAttr::Public | rt::TypeAttr::Abstract |
                                                rt::TypeAttr::Sealed)
        .TORVO_RT_STATIC_FIELD(MachineUnlockNotifier, s_unlocked, rt::FieldAttr::Private);
}

// ---- the menu button

void RewardMachineButton::Ctor()
{
    GameBehaviour::Ctor();
    m_badgePrefab = nullptr;
    m_badgeShown = false;
    m_subscribed = false;
}

// Reads the stored flags anew, so it serves for the start, the unlock notice and purchases alike
// and can run repeatedly. Unlocked and unseen: button and badge. Unlocked and seen: button only.
// Locked and unseen: hidden, but subscribed, so that a later unlock brings it back.
void RewardMachineButton::Setup()
{
    const bool unlocked = RewardMachineScreen::get_UnlockFlagA() || RewardMachineScreen::get_UnlockFlagB();
    const bool seen = GameProgress::GetBool(PartText(kSeenKey), false, 1, nullptr);
    get_gameObject()->SetActive(unlocked);
    if (unlocked && !seen)
        ShowBadge();
    if (!unlocked && !seen)
        Subscribe();
}

// The flag keeps repeated Setup calls from combining the same handler twice; the single removal in
// Unsubscribe would then leave one behind.
void RewardMachineButton::Subscribe()
{
    if (m_subscribed)
        return;
    m_subscribed = true;
    MachineUnlockNotifier::add_Unlocked(rt::NewDelegate<GameAction, &RewardMachineButton::Setup>(this));
    ShopManager::add_PurchaseSucceeded(
        rt::NewDelegate<ShopKindEvent, &RewardMachineButton::OnPurchase>(this));
}

// Builds new delegates for the same object and methods, so the removal depends on delegates being
// matched by target and method rather than by identity.
void RewardMachineButton::Unsubscribe()
{
    if (!m_subscribed)
        return;
    m_subscribed = false;
    MachineUnlockNotifier::remove_Unlocked(rt::NewDelegate<GameAction, &RewardMachineButton::Setup>(this));
    ShopManager::remove_PurchaseSucceeded(
        rt::NewDelegate<ShopKindEvent, &RewardMachineButton::OnPurchase>(this));
}

void RewardMachineButton::OnPurchase(int32_t productType)
{
    if (productType >= 48 && productType <= 53)
        Setup();
}

// The flag is set before the copy is made, so a button makes at most one attempt, even if Setup
// runs again.
void RewardMachineButton::ShowBadge()
{
    if (m_badgeShown || !PartLive(m_badgePrefab))
        return;
    m_badgeShown = true;
    auto* badge = rt::As<TE::GameObject>(TE::Object::Instantiate(m_badgePrefab));
    if (!PartLive(badge))
        return;
    // Parented first, without keeping the world position, so that the offset set next is measured
    // from the button.
    badge->get_transform()->SetParent(get_transform(), false);
    badge->get_transform()->set_localPosition(TE::Vector3{1.1f, 1.1f, -1.0f});
}

// The seen mark is stored before the scene changes, and also when there is no session to change
// it. The badge shown now stays, but a later Setup will not create one.
void RewardMachineButton::Activate()
{
    GameProgress::SetBool(PartText(kSeenKey), true, 1);
    if (GameSession* session = GameSession::get_Instance(); PartLive(session))
        session->LoadNamedScene(PartText(RewardMachineScreen::kScreenName), false);
}

void RewardMachineButton::RegisterClass(rt::Image* image)
{
    using B = RewardMachineButton;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<B, GameBehaviour>(image, game::kGameNamespace, "RewardMachineButton",
                                       rt::TypeAttr::Public)
        .TORVO_RT_FIELD(B, m_badgePrefab, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_badgeShown, P)
        .TORVO_RT_FIELD(B, m_subscribed, P)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, Setup)
        .TORVO_RT_METHOD(B, ShowBadge)
        .TORVO_RT_METHOD(B, Activate)
        .TORVO_RT_METHOD(B, OnPurchase)
        .TORVO_RT_METHOD(B, OnDestroy);
}

// ---- the bonus dialog

void BonusPointsDialog::Ctor()
{
    MonoBehaviour::Ctor();
    m_amountLabel = nullptr;
    m_amount = 0;
    m_initialized = false;
    m_lastEffect = 0;
}

// The dialog is expected on the same object; callers must cope with null.
DialogWindow* BonusPointsDialog::Dialog()
{
    auto* dialog = get_gameObject()->GetComponent<DialogWindow>();
    return PartLive(dialog) ? dialog : nullptr;
}

// The amount comes from the configuration, so set-up waits for the ready notice if the values are
// not there yet.
void BonusPointsDialog::Awake()
{
    if (GameConfiguration::get_IsReady())
        Initialize();
    else
        GameConfiguration::add_Ready(rt::NewDelegate<GameAction, &BonusPointsDialog::Initialize>(this));
}

// The ready handler is taken off whether or not it was added; the closed handler only after
// Initialize, which is what adds it.
void BonusPointsDialog::OnDestroy()
{
    GameConfiguration::remove_Ready(rt::NewDelegate<GameAction, &BonusPointsDialog::Initialize>(this));
    if (DialogWindow* dialog = Dialog(); dialog != nullptr && m_initialized)
        dialog->remove_Closed(rt::NewDelegate<DialogNotification, &BonusPointsDialog::OnClosed>(this));
}

// Runs once: a second pass would add OnClosed again and grant the bonus twice. A missing or
// malformed setting gives 0.
void BonusPointsDialog::Initialize()
{
    if (m_initialized)
        return;
    m_initialized = true;
    if (DialogWindow* dialog = Dialog(); dialog != nullptr)
        dialog->add_Closed(rt::NewDelegate<DialogNotification, &BonusPointsDialog::OnClosed>(this));
    // A negative bonus would take points from the stock: it counts as none.
    m_amount =
        RewardMachineScreen::ReadConfigInt(RewardMachineScreen::kSection, RewardMachineScreen::kBonusKey, 0);
    ApplyAmountText();
}

// The label's own text is the format: "+{0}" with an amount of 150 becomes "+150". The placeholder
// is gone afterwards, so another call leaves the text alone. A label with null text shows the bare
// number.
void BonusPointsDialog::ApplyAmountText()
{
    if (!PartLive(m_amountLabel))
        return;
    std::string text =
        rt::StringToUtf8(m_amountLabel->get_text() == nullptr ? PartText("{0}") : m_amountLabel->get_text());
    const size_t at = text.find("{0}");
    if (at != std::string::npos)
        text.replace(at, 3, std::to_string(m_amount));
    m_amountLabel->set_text(rt::StringNew(text.c_str()));
}

void BonusPointsDialog::OnEnable()
{
    EventManager::Send<UICommandEvent>(UICommandEvent{kShownEvent});
}

void BonusPointsDialog::OnDisable()
{
    EventManager::Send<UICommandEvent>(UICommandEvent{kHiddenEvent});
}

// Takes its handler off first, so opening and closing the dialog again grants nothing more. The
// cap affects only m_lastEffect: an amount of 350 records 200 there, yet all 350 go to the stock.
void BonusPointsDialog::OnClosed()
{
    if (DialogWindow* dialog = Dialog(); dialog != nullptr)
        dialog->remove_Closed(rt::NewDelegate<DialogNotification, &BonusPointsDialog::OnClosed>(this));
    m_lastEffect = std::clamp(m_amount, 0, kEffectCap);
    GameProgress::AddStock(m_amount);
    AnalyticsReporter::ReportItemGained(PartText(RewardMachineScreen::kStockItem),
                                        PartText(RewardMachineScreen::kBonusSource), m_amount);
    PartLog("BonusPointsDialog: granted " + std::to_string(m_amount) + " points (" +
            std::to_string(m_lastEffect) + " fly), stock " + std::to_string(GameProgress::GetStock()));
}

void BonusPointsDialog::RegisterClass(rt::Image* image)
{
    using D = BonusPointsDialog;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<D, TE::MonoBehaviour>(image, game::kGameNamespace, "BonusPointsDialog",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(D, m_amountLabel, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_amount, P)
        .TORVO_RT_FIELD(D, m_initialized, P)
        .TORVO_RT_FIELD(D, m_lastEffect, P)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Awake)
        .TORVO_RT_METHOD(D, Initialize)
        .TORVO_RT_METHOD(D, ApplyAmountText)
        .TORVO_RT_METHOD(D, OnEnable)
        .TORVO_RT_METHOD(D, OnDisable)
        .TORVO_RT_METHOD(D, OnDestroy)
        .TORVO_RT_METHOD(D, OnClosed);
}

void CollectiblePreview::Ctor()
{
    MonoBehaviour::Ctor();
    m_shown = nullptr;
}

// The old copy goes before the model is tested, which is why a missing model leaves the preview
// empty. The catalogue's model itself is never moved, only its copy, which is switched on
// explicitly in case the model is kept inactive.
void CollectiblePreview::Show(TE::GameObject* model)
{
    Clear();
    if (!TE::Object::op_Implicit(model))
        return;
    auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(model));
    if (!TE::Object::op_Implicit(copy))
        return;
    TE::Transform* t = copy->get_transform();
    t->SetParent(get_transform(), false);
    t->set_localPosition(TE::Vector3{});
    t->set_localRotation(TE::Quaternion::get_identity());
    copy->SetActive(true);
    m_shown = copy;
}

// The pointer is dropped along with the object, so a second call has nothing left to destroy.
void CollectiblePreview::Clear()
{
    if (TE::Object::op_Implicit(m_shown))
        TE::Object::Destroy(m_shown);
    m_shown = nullptr;
}

void CollectiblePreview::RegisterClass(rt::Image* image)
{
    using C = CollectiblePreview;
    rt::ClassBuilder<C, TE::MonoBehaviour>(image, game::kGameNamespace, "CollectiblePreview", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_shown, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Show)
        .TORVO_RT_METHOD(C, Clear)
        .TORVO_RT_METHOD(C, get_Shown);
}

void MachineStatusDisplay::Ctor()
{
    MonoBehaviour::Ctor();
    m_features = nullptr;
    m_refreshes = 0;
}

// The position in the list fixes the tier: slot 0 follows tier 1, slot 2 follows tier 3. Empty
// slots are skipped without shifting the others.
void MachineStatusDisplay::Refresh()
{
    ++m_refreshes;
    for (int32_t k = 0; m_features != nullptr && k < m_features->Length(); ++k)
        if (TE::GameObject* feature = (*m_features)[k]; TE::Object::op_Implicit(feature))
            feature->SetActive(RewardCatalog::CountForTier(k + 1) > 0);
}

void MachineStatusDisplay::RegisterClass(rt::Image* image)
{
    using M = MachineStatusDisplay;
    rt::ClassBuilder<M, TE::MonoBehaviour>(image, game::kGameNamespace, "MachineStatusDisplay",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(M, m_features, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(M, m_refreshes, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, Refresh);
}
