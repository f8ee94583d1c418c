/*
 * Shows the reward of a ready slot at the indicator's transform or, while no slot is ready, waits
 * for the one that runs out soonest. Refresh drives it: it runs from Start, from the timer
 * manager's ready event or from a delayed call, looks for a ready slot first and otherwise
 * schedules itself again. Slot state comes from two sources under the same key, a comma-separated
 * entry in the local progress and a running timer. The visuals come from the reward box catalogue
 * when that is available, else from the prefab lists of the RewardVisuals singleton.
 */
#include "game/level/hud/RewardSlotIndicator.h"

#include <sstream>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/liveops/RewardBoxPrefabs.h"
#include "game/liveops/RewardSlots.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/ui/LayerUtil.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace reward_slot_indicator
{
// Tests through the engine's own conversion, which is also false for a destroyed object whose
// pointer is not null; a plain null check would miss that.
bool Alive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

// Splits a slot's stored entry at its commas. A missing or empty entry gives no fields at all, so
// callers check the size before indexing.
std::vector<std::string> Fields(rt::String* key)
{
    std::vector<std::string> fields;
    const std::string entry = rt::StringToUtf8(GameProgress::GetString(key, rt::StringEmpty(), GameProgress::kLocal, nullptr));
    if (entry.empty())
        return fields;
    std::stringstream in(entry);
    std::string field;
    while (std::getline(in, field, ','))
        fields.push_back(field);
    // getline yields nothing after a final comma, so the empty last field is added by hand: "a,b,"
    // gives "a", "b" and "", three fields.
    if (entry.back() == ',')
        fields.emplace_back();
    return fields;
}

// Null while no timer manager is instantiated; callers must test the result.
SessionTimerManager* Timers()
{
    return SessionTimerManager::IsInstantiated() ? SessionTimerManager::get_Instance() : nullptr;
}

// The kind is the index into the prefab list. A missing list, an index out of range or a dead
// prefab gives null instead of an object.
TE::GameObject* Create(rt::List<TE::GameObject*>* prefabs, int32_t kind, TE::Transform* parent, TE::Vector3 position,
                       TE::Vector3 scale)
{
    if (prefabs == nullptr || kind < 0 || kind >= prefabs->get_Count() || !Alive(prefabs->get_Item(kind)))
        return nullptr;
    auto* object = rt::As<TE::GameObject>(TE::Object::Instantiate(prefabs->get_Item(kind)));
    TE::Transform* t = TE::Deref(object)->get_transform();
    // The parent is set before the local values, so that these are measured against it and
    // reparenting cannot change them afterwards.
    t->set_parent(parent);
    t->set_localPosition(position);
    t->set_localScale(scale);
    t->set_localRotation(TE::Quaternion::get_identity());
    return object;
}
} // namespace reward_slot_indicator

using namespace reward_slot_indicator;

// Once the catalogue is available its result is final: the prefab list is not tried after it, even
// if it returned null.
TE::GameObject* RewardVisuals::CreateItemVisual(int32_t kind, TE::Transform* parent, TE::Vector3 position,
                                                TE::Vector3 scale)
{
    // The game's reward box catalogue draws the item look (its second set) where there is one.
    if (RewardBoxPrefabs::IsAvailable())
        return RewardBoxPrefabs::CreateBoxB(kind, parent, position, scale, TE::Quaternion::get_identity());
    RewardVisuals* v = IsInstantiated() ? get_Instance() : nullptr;
    return v != nullptr ? Create(v->m_itemPrefabs, kind, parent, position, scale) : nullptr;
}

TE::GameObject* RewardVisuals::CreateBackdropVisual(int32_t kind, TE::Transform* parent, TE::Vector3 position,
                                                    TE::Vector3 scale)
{
    // The backdrop look is the catalogue's third set.
    if (RewardBoxPrefabs::IsAvailable())
        return RewardBoxPrefabs::CreateBoxC(kind, parent, position, scale, TE::Quaternion::get_identity());
    RewardVisuals* v = IsInstantiated() ? get_Instance() : nullptr;
    return v != nullptr ? Create(v->m_backdropPrefabs, kind, parent, position, scale) : nullptr;
}

void RewardSlotIndicator::Ctor()
{
    GameBehaviour::Ctor();
    // Zero is a valid slot index, so -1 stands for no slot in both fields.
    m_shownSlot = -1;
    m_waitedSlot = -1;
}

void RewardSlotIndicator::Awake()
{
    if (Alive(m_readyObject))
        m_readyObject->SetActive(false);
}

void RewardSlotIndicator::Start()
{
    SessionTimerManager* timers = Timers();
    // Timers that are ready are read at once. Without a timer manager the indicator neither
    // refreshes nor listens.
    if (timers != nullptr && timers->get_IsReady())
    {
        Refresh();
        return;
    }
    if (timers == nullptr)
        return;
    // Taken off again when the indicator goes, so that the ready event never reaches a destroyed one.
    timers->AddReadyListener(rt::NewDelegate<GameAction, &RewardSlotIndicator::Refresh>(this));
    // Tells OnDestroy that there is a listener to take off.
    m_listening = true;
}

void RewardSlotIndicator::OnDisable()
{
    // Drops the pending delayed Refresh, and with it the record of the slot waited for.
    StopAllCoroutines();
    m_waitedSlot = -1;
}

void RewardSlotIndicator::OnDestroy()
{
    // The manager may already be gone at teardown; then there is nothing to take off.
    if (m_listening)
        if (SessionTimerManager* timers = Timers())
            timers->remove_TimersLoadedEvent(rt::NewDelegate<GameAction, &RewardSlotIndicator::Refresh>(this));
    m_listening = false;
}

// The lowest ready index wins: with slot 0 still counting and slots 1 and 2 ready, the result is
// 1. A slot is ready by its stored state or by a timer that has run out; without a timer manager
// only the stored state counts.
int32_t RewardSlotIndicator::FindReadySlot()
{
    SessionTimerManager* timers = Timers();
    for (int32_t slot = 0; slot < m_slotCount; ++slot)
    {
        rt::String* key = RewardSlots::GetSlotKey(slot);
        if (!GameProgress::HasKey(key, GameProgress::kLocal, nullptr))
            continue;
        const std::vector<std::string> fields = Fields(key);
        if (!fields.empty() && fields[0] == RewardSlots::kReadyState)
            return slot;
        if (timers != nullptr && timers->HasTimer(key) && timers->GetTimeLeft(key) <= 0.0f)
            return slot;
    }
    return -1;
}

int32_t RewardSlotIndicator::FindSoonestSlot()
{
    SessionTimerManager* timers = Timers();
    if (m_slotCount <= 0 || timers == nullptr)
        return -1;
    int32_t found = -1;
    // The largest finite float, so any ordinary time left beats it.
    float best = 3.4028235e38f;
    for (int32_t slot = 0; slot < m_slotCount; ++slot)
    {
        rt::String* key = RewardSlots::GetSlotKey(slot);
        if (!timers->HasTimer(key))
            continue;
        const float left = timers->GetTimeLeft(key);
        // A run-out timer is either ready (found above) or without an entry: waiting for it would look
        // at the same slot again at once, without end.
        if (left <= 0.0f)
            continue;
        // The strict comparison keeps the lower index on a tie: times left of 40, 0, 15 and 15
        // give slot 2, slot 1 being skipped as run out.
        if (left < best)
        {
            best = left;
            found = slot;
        }
    }
    return found;
}

// The kind is the entry's second field. An entry with fewer than two fields, or one whose kind
// parses below zero, raises an exception, so no negative kind reaches ShowReward.
int32_t RewardSlotIndicator::GetSlotRewardKind(int32_t slot)
{
    const std::vector<std::string> fields = Fields(RewardSlots::GetSlotKey(slot));
    const int32_t kind = fields.size() >= 2 ? RewardSlots::ParseKind(fields[1]) : -1;
    if (kind < 0)
        rt::RaiseArgumentException("slot", "reward slot %d names no reward kind", slot);
    return kind;
}

void RewardSlotIndicator::ShowReward(int32_t kind)
{
    TE::Transform* t = get_transform();
    // Both visuals take the indicator's own layer, children included, whatever layer their prefabs
    // carry.
    const int32_t layer = get_gameObject()->get_layer();
    TE::GameObject* backdrop =
        RewardVisuals::CreateBackdropVisual(kind, t, TE::Vector3{0, 0, 0}, TE::Vector3{1, 1, 1});
    LayerUtil::SetLayerRecursive(TE::Deref(backdrop), layer, true);
    // The offset of -0.1 along local z keeps the item off the backdrop's plane.
    TE::GameObject* item = RewardVisuals::CreateItemVisual(kind, t, TE::Vector3{0, 0, -0.1f}, TE::Vector3{1, 1, 1});
    LayerUtil::SetLayerRecursive(TE::Deref(item), layer, true);
    if (Alive(m_readyObject))
        m_readyObject->SetActive(true);
}

void RewardSlotIndicator::WaitForSlot(int32_t slot)
{
    SessionTimerManager* timers = Timers();
    rt::String* key = RewardSlots::GetSlotKey(slot);
    if (timers == nullptr || !timers->HasTimer(key))
        return;
    const float left = timers->GetTimeLeft(key);
    // Never a check again without a pause.
    if (left <= 0.0f)
        return;
    m_waitedSlot = slot;
    // Refresh runs again once the time left has passed. If the timer still has a remainder then,
    // the slot is simply picked and waited for again.
    StartCoroutine(CoroutineRunner::DelayedCall(rt::NewDelegate<GameAction, &RewardSlotIndicator::Refresh>(this),
                                                true, left));
}

void RewardSlotIndicator::Refresh()
{
    // The timer manager's ready event may come after the indicator went.
    if (!Alive(this))
        return;
    // The wait that may have led here is over; WaitForSlot sets the field again if another one
    // starts.
    m_waitedSlot = -1;
    // A ready slot ends the cycle: it is shown and no further wait is started.
    if (const int32_t ready = FindReadySlot(); ready >= 0)
    {
        m_shownSlot = ready;
        ShowReward(GetSlotRewardKind(ready));
        TE::Debug::Log(rt::StringNew(("RewardSlotIndicator: slot " + std::to_string(ready) + " shown").c_str()));
        return;
    }
    if (const int32_t soonest = FindSoonestSlot(); soonest >= 0)
        WaitForSlot(soonest);
}

void RewardVisuals::RegisterClass(rt::Image* image)
{
    using V = RewardVisuals;
    rt::ClassOf<Singleton<RewardVisuals>>();
    rt::ClassBuilder<V, Singleton<RewardVisuals>>(image, game::kGameNamespace, "RewardVisuals",
                                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(V, m_itemPrefabs, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(V, m_backdropPrefabs, rt::FieldAttr::Public)
        .constructor<&V::Ctor>()
        .TORVO_RT_METHOD(V, Awake);
}

// The two public fields are only read by the methods above, so their values must be supplied from
// outside; the three private ones hold the running state.
void RewardSlotIndicator::RegisterClass(rt::Image* image)
{
    using R = RewardSlotIndicator;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<R, GameBehaviour>(image, game::kGameNamespace, "RewardSlotIndicator",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_readyObject, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_slotCount, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_shownSlot, P)
        .TORVO_RT_FIELD(R, m_waitedSlot, P)
        .TORVO_RT_FIELD(R, m_listening, P)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Awake)
        .TORVO_RT_METHOD(R, Start)
        .TORVO_RT_METHOD(R, OnDisable)
        .TORVO_RT_METHOD(R, OnDestroy)
        .TORVO_RT_METHOD(R, Refresh)
        .TORVO_RT_METHOD(R, FindReadySlot)
        .TORVO_RT_METHOD(R, FindSoonestSlot)
        .TORVO_RT_METHOD(R, GetSlotRewardKind)
        .TORVO_RT_METHOD(R, ShowReward)
        .TORVO_RT_METHOD(R, WaitForSlot);
}
