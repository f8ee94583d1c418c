/*
 * Pays out hidden coins and keeps an on-screen counter of how many were found. Each coin takes its
 * key from its parent's name or its own, and a collect looks up that key in the progress store to
 * decide whether to pay. The store is updated first and the static event raised afterwards,
 * because the counter answers the event by reading the store again. Coins list themselves in a
 * shared list from Awake to OnDestroy; the counter is subscribed from Start to OnDestroy. Both
 * sides use the same level key, so the counter reads what the coins wrote.
 */
#include "game/level/pickups/HiddenCoin.h"

#include <string>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/ExperienceSystem.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/liveops/CoinBoost.h"
#include "game/services/AnalyticsReporter.h"
#include "game/ui/AnimatedCounter.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/ui/menus/LevelPackData.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace hidden_coin
{
bool Alive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}
} // namespace hidden_coin

rt::String* HiddenCoinCollectible::LevelKey()
{
    if (!GameSession::IsInstantiated())
        return rt::StringEmpty();
    return GameSession::get_Instance()->GetMode4TextOrRandom();
}

// Created on first use, so whichever coin or caller comes first finds a list.
rt::List<HiddenCoinCollectible*>* HiddenCoinCollectible::get_All()
{
    if (s_all == nullptr)
        s_all = rt::NewObject<rt::List<HiddenCoinCollectible*>>();
    return s_all;
}

void HiddenCoinCollectible::Awake()
{
    get_All()->Add(this);
}

// The coin leaves the shared list before the base tears down, so the list does not keep a
// destroyed coin.
void HiddenCoinCollectible::OnDestroy()
{
    get_All()->Remove(this);
    CollectibleItem::OnDestroy();
}

// Asking for the key has a side effect: a coin that fits none of the three naming rules is hidden
// and gets an empty key. The parent's name is tried first, so coins under one marked parent share
// a key and with it one progress entry.
rt::String* HiddenCoinCollectible::BuildKeyBody()
{
    TE::Transform* parent = get_transform()->get_parent();
    rt::String* name = get_gameObject()->get_name();
    if (hidden_coin::Alive(parent) && rt::StringContains(parent->get_gameObject()->get_name(), rt::StringNew(kKeyMarker)))
        return parent->get_gameObject()->get_name();
    // This needs the parent's whole name to match, while the marker may appear anywhere in a name.
    if (hidden_coin::Alive(parent) && rt::StringEquals(parent->get_gameObject()->get_name(), rt::StringNew(kOwnNameKey)))
        return name;
    if (!hidden_coin::Alive(parent) && rt::StringContains(name, rt::StringNew(kKeyMarker)))
        return name; // a coin at the scene's root names itself
    SetHidden(true);
    return rt::StringEmpty();
}

void HiddenCoinCollectible::OnCollectedBody()
{
    rt::String* level = LevelKey();
    rt::String* key = get_Key();
    const bool keyed = rt::StringLength(key) > 0;
    // A coin without a key cannot be looked up and counts as state 0.
    const int32_t state = keyed ? GameProgress::GetLevelItemState(level, key) : 0;
    // Cleared on each collect, so listeners of the events below read 0 when nothing was paid.
    m_paid = 0;
    // States 0 and 1 can still pay; anything higher skips both the payment and the record.
    if (state <= 1)
    {
        // Until the configuration is loaded the reward is 0, which leads to the unpaid branch
        // below.
        const int32_t reward = GameConfiguration::get_IsLoaded()
                                   ? GameConfiguration::GetValue<int32_t>(rt::StringNew(kRewardSection),
                                                                          rt::StringNew(kRewardKey))
                                   : 0;
        const bool text3 = BuildConfig::IsInstantiated() && BuildConfig::get_Instance()->IsText3Matching();
        if (reward > 0 && !text3)
        {
            // The last argument separates a paid collect from an unpaid one. The record needs a
            // key, but the payment that follows does not.
            if (keyed)
                GameProgress::CollectLevelItem(level, key, true);
            // An active boost doubles the reward, say from 5 to 10. The doubled number is then
            // used throughout: for the stored coins, the analytics report, the pop effects and the
            // log.
            const int32_t count = CoinBoost::IsActiveNow() ? reward * 2 : reward;
            m_paid = count;
            GameProgress::AddToStoredCount(count);
            if (ExperienceSystem* experience = Singleton<ExperienceSystem>::get_Instance(); hidden_coin::Alive(experience))
                experience->Award(kRewardNotice);
            SpawnRewardPrefab();
            AnalyticsReporter::ReportCoinGain(rt::StringNew(kCoinEvent), count);
            const TE::Vector3 at = get_transform()->get_position() + TE::Vector3{0.0f, 0.0f, -1.0f};
            // One effect per coin, each starting an interval after the one before: three coins
            // start at 0, 1 and 2 intervals. They sit one unit toward -z from the pickup.
            for (int32_t i = 0; i < count; ++i)
                RewardPopEffect::Spawn(at, static_cast<float>(i) * kPopInterval);
            TE::Debug::Log(rt::StringNew(("HiddenCoinCollectible: " + rt::StringToUtf8(key) + " pays " +
                                          std::to_string(count) + " coins")
                                             .c_str()));
        }
        else if (state == 0 && keyed)
            GameProgress::CollectLevelItem(level, key, false);
    }
    // Raised for each collect, paid or not, and after the store has been written. The shared event
    // goes first, then the coin's own.
    if (s_anyCollected != nullptr)
        s_anyCollected->Invoke();
    if (m_collected != nullptr)
        m_collected->Invoke();
}

// --- the found counter ---

rt::String* FoundCounter::Text(int32_t found, rt::String* total)
{
    // A count below 10 gets the pad in front, so 7 is padded and 12 is not. The total is appended
    // as it stands.
    const std::string n = std::to_string(found);
    return rt::StringNew(((found < 10 ? kPad : "") + n + kSeparator + rt::StringToUtf8(total)).c_str());
}

void FoundCounter::Start()
{
    // The event is static and outlives this counter, so the subscription has to be undone in
    // OnDestroy.
    HiddenCoinCollectible::add_AnyCollected(
        rt::NewDelegate<HiddenCoinCollectible::CollectedHandler, &FoundCounter::OnCollected>(this));
    // A child that is missing leaves its field unset, and Refresh then skips that text.
    if (TE::Transform* t = get_transform()->Find(rt::StringNew(kShadowName)); hidden_coin::Alive(t))
        m_shadow = t->get_gameObject()->GetComponent<TE::TextMesh>();
    if (TE::Transform* t = get_transform()->Find(rt::StringNew(kMainName)); hidden_coin::Alive(t))
        m_main = t->get_gameObject()->GetComponent<TE::TextMesh>();
    // The total is worked out once, here, and must be set before the first Refresh. Later
    // refreshes read just the found count anew.
    m_total = Total();
    Refresh();
}

rt::String* FoundCounter::Total()
{
    // A level that counts collectibles has its total in its entry of the game data's level table,
    // found by the session's mode identifier.
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    // Any missing link gives the unknown total instead of a number: no LevelManager, a target of 0
    // or less, no session, no level table, or no entry for the mode.
    if (!hidden_coin::Alive(level) || level->get_CollectibleTarget() <= 0 || !GameSession::IsInstantiated())
        return rt::StringNew(kUnknownTotal);
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    LevelTable* table = data != nullptr ? data->m_levelTable : nullptr;
    LevelPackEntry* entry =
        hidden_coin::Alive(table) ? table->Find(GameSession::get_Instance()->GetModeIdentifier()) : nullptr;
    return entry != nullptr ? rt::StringNew(std::to_string(entry->m_count).c_str()) : rt::StringNew(kUnknownTotal);
}

void FoundCounter::OnDestroy()
{
    // A new delegate is built for the removal, so this depends on delegates comparing by target
    // and method. If the handler stayed subscribed, the next coin would call into a destroyed
    // counter.
    HiddenCoinCollectible::remove_AnyCollected(
        rt::NewDelegate<HiddenCoinCollectible::CollectedHandler, &FoundCounter::OnCollected>(this));
}

void FoundCounter::Refresh()
{
    // The total is still null if this runs before Start, and the unknown mark stands in for it.
    rt::String* text = Text(GameProgress::GetLevelItemCount(HiddenCoinCollectible::LevelKey()),
                            m_total != nullptr ? m_total : rt::StringNew(kUnknownTotal));
    if (hidden_coin::Alive(m_main))
        m_main->set_text(text);
    // The shadow copies what the main text reports back, so the two stay alike. Without a main
    // text it takes the new string directly.
    if (hidden_coin::Alive(m_shadow))
        m_shadow->set_text(hidden_coin::Alive(m_main) ? m_main->get_text() : text);
}

// The text is refreshed first, so the animation and particles play over the new number. Either
// effect is skipped when its child or component is missing.
void FoundCounter::OnCollected()
{
    Refresh();
    ++m_pops;
    if (TE::Transform* t = get_transform()->Find(rt::StringNew(kPopName)); hidden_coin::Alive(t))
        if (auto* animation = t->get_gameObject()->GetComponent<TE::Animation>(); hidden_coin::Alive(animation))
            animation->Play();
    if (TE::Transform* t = get_transform()->Find(rt::StringNew(kParticlesName)); hidden_coin::Alive(t))
        if (auto* particles = t->get_gameObject()->GetComponent<TE::ParticleSystem>(); hidden_coin::Alive(particles))
            particles->Play();
}

void FoundCounter::UpdateVisibility()
{
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    // This switches the counter's own object. Once inactive, it has to be called from outside to
    // show the counter again. The event subscription remains meanwhile, since it ends in
    // OnDestroy.
    get_gameObject()->SetActive(hidden_coin::Alive(level) && level->get_CollectibleTarget() > 0);
}

void HiddenCoinCollectible::RegisterClass(rt::Image* image)
{
    using H = HiddenCoinCollectible;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    // The delegate type is registered ahead of the class whose fields and event methods use it.
    rt::RegisterDelegate<CollectedHandler>(image, game::kGameNamespace, "HiddenCoinCollectedHandler");
    rt::ClassBuilder<H, CollectibleItem>(image, game::kGameNamespace, "HiddenCoinCollectible",
                                         rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(H, m_collected, P)
        .TORVO_RT_FIELD(H, m_paid, P)
        .TORVO_RT_STATIC_FIELD(H, s_all, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(H, s_anyCollected, rt::FieldAttr::Private)
        .constructor<&H::Ctor>()
        .TORVO_RT_METHOD(H, Awake)
        .TORVO_RT_METHOD(H, OnDestroy)
        .TORVO_RT_METHOD(H, get_All, St)
        .TORVO_RT_METHOD(H, add_AnyCollected, St)
        .TORVO_RT_METHOD(H, remove_AnyCollected, St)
        .TORVO_RT_METHOD(H, add_Collected)
        .TORVO_RT_METHOD(H, remove_Collected)
        .method<&H::BuildKeyBody>("BuildKey", V)
        .method<&H::OnCollectedBody>("OnCollected", V);
}

void FoundCounter::RegisterClass(rt::Image* image)
{
    using F = FoundCounter;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<F, GameBehaviour>(image, game::kGameNamespace, "FoundCounter",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(F, m_shadow, P)
        .TORVO_RT_FIELD(F, m_main, P)
        .TORVO_RT_FIELD(F, m_total, P)
        .TORVO_RT_FIELD(F, m_pops, P)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, Start)
        .TORVO_RT_METHOD(F, OnDestroy)
        .TORVO_RT_METHOD(F, OnCollected)
        .TORVO_RT_METHOD(F, Refresh)
        .TORVO_RT_METHOD(F, UpdateVisibility)
        .TORVO_RT_METHOD(F, Text, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
