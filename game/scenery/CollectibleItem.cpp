/*
 * Runs a level item that is collected when a vehicle part touches it. A trigger contact is traced
 * to a part, checked against the running vehicle and, if accepted, leads to the effect, the sound,
 * hiding and the notifications. Start records the position and components that resetting and
 * hiding rely on, and subscribes to events that OnDestroy must unsubscribe from. Tracked items
 * also look up stored progress and switch to a collected look. The methods ending in Body are
 * registered as virtual methods under the shorter names that the rest of the code calls.
 */
#include "game/scenery/CollectibleItem.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/level/ResourceIndexer.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace
{
// Uses the engine's own conversion to bool instead of a plain pointer test. Callers pass lookup
// results straight in, null included.
bool IsLiveObject(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

// The mode text of the per-level progress keys; empty outside a game session.
rt::String* CollectibleModeText()
{
    if (!GameSession::IsInstantiated())
        return rt::StringNew("");
    return GameSession::get_Instance()->GetMode4TextOrRandom();
}

// Walks all descendants but leaves the parent itself alone. Earlier states are not remembered, so
// showing switches on every descendant, including those that were inactive before hiding.
void SetChildrenShown(TE::Transform* parent, bool shown)
{
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
    {
        TE::Transform* child = parent->GetChild(i);
        TE::GameObject* object = child->get_gameObject();
        if (auto* renderer = object->GetComponent<TE::Renderer>(); IsLiveObject(renderer))
            renderer->set_enabled(shown);
        object->SetActive(shown);
        SetChildrenShown(child, shown);
    }
}
} // namespace

void CollectibleItem::Ctor()
{
    GameBehaviour::Ctor();
    m_key = rt::StringNew("");
}

rt::String* CollectibleItem::BuildKey()
{
    // Calls through the runtime slot, so the subclass supplies the key.
    return rt::Dispatch<rt::String*()>(this, s_buildKey);
}

rt::String* CollectibleItem::get_Key()
{
    // The key is built on first use and then kept. A null or zero-length key counts as not built,
    // so BuildKey is asked again on the next call.
    if (m_key != nullptr && rt::StringLength(m_key) > 0)
        return m_key;
    m_key = BuildKey();
    return m_key;
}

// Climbs from the collider's own object through its parents and returns the nearest part, so a
// collider on a child object still counts for its part. Null means that the collider belongs to no
// part.
BasePart* CollectibleItem::FindPart(TE::Collider* collider)
{
    if (!IsLiveObject(collider))
        return nullptr;
    for (TE::Transform* t = collider->get_transform(); IsLiveObject(t); t = t->get_parent())
        if (auto* part = t->get_gameObject()->GetComponent<BasePart>(); IsLiveObject(part))
            return part;
    return nullptr;
}

TE::GameObject* CollectibleItem::SpawnRewardPrefab()
{
    if (!IsLiveObject(m_rewardPrefab))
        return nullptr;
    TE::Transform* t = get_transform();
    return rt::As<TE::GameObject>(TE::Object::Instantiate(m_rewardPrefab, t->get_position(), t->get_rotation()));
}

bool CollectibleItem::IsTrackedKind()
{
    // The stored kinds are the part box and its subclasses; they join the game image under that name.
    static rt::Class* partBox = nullptr;
    // A separate flag is needed because null is also a possible result: a failed lookup is not
    // repeated. The class must therefore be registered before the first item asks, or no item is
    // tracked for the rest of the run.
    static bool looked = false;
    if (!looked)
    {
        looked = true;
        partBox = rt::ClassFromNameInImage(rt::ImageGetOrCreate(game::kGameImage), game::kGameNamespace, "PartBox");
    }
    return partBox != nullptr && rt::ClassIsSubclassOf(rt::ObjectGetClass(this), partBox);
}

void CollectibleItem::Start()
{
    TE::Transform* t = get_transform();
    m_startPosition = t->get_position();
    // Keeps ResetPosition from moving the item to a position that was not recorded yet.
    m_hasStartPosition = true;
    m_usesPhysics = IsLiveObject(get_gameObject()->GetComponent<TE::Rigidbody>());
    // Must be set before RefreshCollected, which returns at once for untracked items.
    m_tracked = IsTrackedKind();
    if (m_tracked)
        RefreshCollected();
    // SetHiddenBody works from this snapshot, so a component added later is not switched with the
    // others.
    m_components = get_gameObject()->GetComponents<TE::Component>();
    using C = CollectibleItem;
    EventManager::AddListener<ObjectCodeEvent>(EventManager::Handler<ObjectCodeEvent, &C::OnNotificationEvent>(this));
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &C::OnGameStateEvent>(this));
}

void CollectibleItem::OnDestroy()
{
    using C = CollectibleItem;
    // The handlers are built from the same methods and object as in Start, so that they match the
    // ones added there. A listener left behind would still refer to this item after its
    // destruction.
    EventManager::RemoveListener<ObjectCodeEvent>(
        EventManager::Handler<ObjectCodeEvent, &C::OnNotificationEvent>(this));
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &C::OnGameStateEvent>(this));
}

void CollectibleItem::RefreshCollected()
{
    if (!m_tracked)
        return;
    rt::String* key = get_Key();
    // Without a usable key the last known state is kept.
    bool stored = m_storedCollected;
    if (key != nullptr && rt::StringLength(key) > 0)
    {
        stored = GameProgress::IsLevelItemCollected(CollectibleModeText(), key);
        m_storedCollected = stored;
    }
    // Works in one direction only: when progress says the item is not collected, a look applied
    // earlier is not undone.
    if (stored)
        ApplyCollectedLook();
}

// Can run at level start for an item stored earlier, or later for one collected in this run. In
// the second case it ends by showing the item again, and SetHiddenBody then clears m_collected and
// m_hidden, so the item can be collected once more.
void CollectibleItem::ApplyCollectedLook()
{
    auto* renderer = get_gameObject()->GetComponent<TE::Renderer>();
    if (IsLiveObject(renderer))
    {
        TE::Material* current = renderer->get_sharedMaterial();
        // The name of the current material selects the variant: index 1 when it begins with the
        // prefix, otherwise index 0, also when there is no material.
        const bool second = IsLiveObject(current) &&
                            rt::StringStartsWith(current->get_name(), rt::StringNew(kSecondLookPrefix),
                                                 rt::StringComparison::CurrentCulture);
        // If there is no material for the variant, the renderer keeps its present one.
        if (TE::Material* look = ResourceIndexer::get_Instance()->GetCollectedMaterial(second ? 1 : 0))
            renderer->set_sharedMaterial(look);
    }
    if (TE::Transform* marker = get_transform()->Find(rt::StringNew(kNewMarkerName)); IsLiveObject(marker))
        marker->get_gameObject()->SetActive(false);
    // A collected item comes back in its collected look.
    if (m_collected)
        SetHidden(false);
}

void CollectibleItem::ResetPosition()
{
    // A hidden item is left where it is.
    if (m_hasStartPosition && !m_hidden)
        get_transform()->set_position(m_startPosition);
}

// Accepts a contact in two ways: directly, when the touched part is attached to the core or is of
// the loose type, or indirectly, when a part with the same assigned index is close to the core.
void CollectibleItem::OnTriggerEnter(TE::Collider* other)
{
    if (m_collected)
        return;
    auto* level = rt::As<LevelManager>(get_LevelController());
    // Nothing is collected while the vehicle is still being built.
    if (IsLiveObject(level) && level->get_GameState() == kBuildState)
        return;
    BasePart* part = FindPart(other);
    if (part == nullptr || !IsLiveObject(level))
        return;
    Contraption* vehicle = level->get_ContraptionRunning();
    if (!IsLiveObject(vehicle))
        return;
    vehicle->FinishComponentRebuild();
    BasePart* core = vehicle->FindPartOfType10();
    // This comes before the check on the core, so an accepted contact here does not depend on the
    // lookup having found one.
    if (vehicle->IsAttachedToCore(part, other) || part->m_partType == kLoosePartType)
    {
        Collect();
        return;
    }
    if (!IsLiveObject(core))
        return;
    const TE::Vector3 centre = core->get_Position();
    rt::List<BasePart*>* parts = vehicle->get_Parts();
    // The touched part is not attached, so its group decides. The distance runs from the core to
    // each candidate, not to the item, and must be strictly below the reach. The touched part
    // itself can qualify if it is in the list.
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        BasePart* candidate = parts->get_Item(i);
        if (IsLiveObject(candidate) && candidate->get_AssignedIndex() == part->get_AssignedIndex() &&
            TE::Vector3::Distance(candidate->get_Position(), centre) < kCollectReach)
        {
            // Returning here ends the search at the first match, so one contact calls Collect
            // once.
            Collect();
            return;
        }
    }
}

void CollectibleItem::CollectBody()
{
    // Makes a repeated call harmless: effect, sound and notifications happen once until the item
    // is shown again.
    if (m_hidden)
        return;
    TE::Transform* t = get_transform();
    if (IsLiveObject(m_collectEffect))
        TE::Object::Instantiate(m_collectEffect, t->get_position(), t->get_rotation());
    auto* data = rt::As<GameData>(get_GameData());
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (data != nullptr && IsLiveObject(audio) && IsLiveObject(data->m_collectSound))
        audio->SpawnAudioSourceAt(data->m_collectSound, t->get_position());
    // Set before SetHidden, so a nested Collect call returns early and the guard does not depend
    // on what a subclass does when hiding.
    m_hidden = true;
    SetHidden(true);
    // Sent after hiding, so listeners find the item already hidden. The item's own handlers
    // follow, and OnCollected comes last.
    EventManager::Send<CollectibleCollectedEvent>(CollectibleCollectedEvent{});
    if (m_collectedHandlers != nullptr)
        m_collectedHandlers->Invoke(this);
    OnCollected();
}

// Switches children and components but leaves the item's own game object active. Both state flags
// follow the argument, so showing an item also makes it collectible again.
void CollectibleItem::SetHiddenBody(bool hide)
{
    SetChildrenShown(get_transform(), !hide);
    m_collected = hide;
    m_hidden = hide;
    // Before Start there is no snapshot, and only the children and the flags change.
    for (int32_t i = 0; m_components != nullptr && i < m_components->Length(); ++i)
    {
        TE::Component* component = (*m_components)[i];
        // A component may have been destroyed since the snapshot was taken.
        if (!IsLiveObject(component))
            continue;
        if (auto* behaviour = rt::As<TE::Behaviour>(component))
            behaviour->set_enabled(!hide);
        else if (auto* renderer = rt::As<TE::Renderer>(component))
            renderer->set_enabled(!hide);
        else if (auto* collider = rt::As<TE::Collider>(component))
            collider->set_enabled(!hide);
        else if (rt::ObjectGetClass(component) == rt::ClassOf<TE::Rigidbody>())
        {
            auto* body = static_cast<TE::Rigidbody*>(component);
            // The body is free to move only if the item had one at Start and is now shown: with
            // physics, hiding gives true and showing gives false.
            const bool kinematic = !m_usesPhysics || hide;
            TE::Debug::LogWarning(rt::StringNew(("Collectible " + rt::StringToUtf8(get_gameObject()->get_name()) +
                                                 ": body kinematic " + (kinematic ? "true" : "false"))
                                                    .c_str()));
            body->set_isKinematic(kinematic);
            // A kinematic body can still take part in contacts, so detection is switched off
            // separately while hidden.
            body->set_detectCollisions(!hide);
        }
    }
}

void CollectibleItem::HandleNotificationBody(int32_t code)
{
    if (!m_tracked)
        return;
    auto* body = get_gameObject()->GetComponent<TE::Rigidbody>();
    if (code == 1 && m_collected)
    {
        // Brings the item back only if progress has it stored as collected; otherwise it stays
        // hidden.
        RefreshCollected();
        // Has to follow RefreshCollected, because showing the item releases its body. This holds
        // the returned item in place.
        if (IsLiveObject(body))
            body->set_isKinematic(true);
    }
    // Code 2 releases the body of an item that is not collected, so that physics moves it.
    if (code == 2 && !m_collected && m_usesPhysics && IsLiveObject(body))
        body->set_isKinematic(false);
}

void CollectibleItem::HandleGameStateBody(int32_t state)
{
    // Only state 1 sends the item back to its start; other states are ignored.
    if (state == 1)
        ResetPosition();
}

void CollectibleItem::RegisterClass(rt::Image* image)
{
    using C = CollectibleItem;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::RegisterDelegate<ItemCollectedHandler>(image, game::kGameNamespace,
                                               "CollectibleItemCollectedHandler");
    // The class is abstract because BuildKey has no version here. Its slot is kept in s_buildKey,
    // which BuildKey uses for its dispatch. The handler list is marked as not serialized, so
    // subscriptions are not stored with the item.
    rt::ClassBuilder<C, GameBehaviour>(image, game::kGameNamespace, "CollectibleItem",
                                       rt::TypeAttr::Public | rt::TypeAttr::Abstract)
        .TORVO_RT_FIELD(C, m_collectEffect, Pub)
        .TORVO_RT_FIELD(C, m_rewardPrefab, Pub)
        .TORVO_RT_FIELD(C, m_hidden, P)
        .TORVO_RT_FIELD(C, m_startPosition, P)
        .TORVO_RT_FIELD(C, m_hasStartPosition, P)
        .TORVO_RT_FIELD(C, m_collected, P)
        .TORVO_RT_FIELD(C, m_usesPhysics, P)
        .TORVO_RT_FIELD(C, m_tracked, P)
        .TORVO_RT_FIELD(C, m_storedCollected, P)
        .TORVO_RT_FIELD(C, m_components, P)
        .TORVO_RT_FIELD(C, m_key, P)
        .TORVO_RT_FIELD(C, m_collectedHandlers, P | rt::FieldAttr::NotSerialized)
        .constructor<&C::Ctor>()
        .method<&C::SetHiddenBody>("SetHidden", V)
        .method<&C::CollectBody>("Collect", V)
        .method<&C::OnCollectedBody>("OnCollected", V)
        .method<&C::HandleNotificationBody>("HandleNotification", V)
        .method<&C::HandleGameStateBody>("HandleGameState", V)
        .abstractMethod<rt::String*()>("BuildKey", &C::s_buildKey)
        .TORVO_RT_METHOD(C, IsCollected)
        .TORVO_RT_METHOD(C, get_IsCollected)
        .TORVO_RT_METHOD(C, get_StartPosition)
        .TORVO_RT_METHOD(C, get_Key)
        .TORVO_RT_METHOD(C, FindPart, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(C, SpawnRewardPrefab)
        .TORVO_RT_METHOD(C, add_Collected)
        .TORVO_RT_METHOD(C, remove_Collected)
        .TORVO_RT_METHOD(C, Start)
        .TORVO_RT_METHOD(C, OnDestroy)
        .TORVO_RT_METHOD(C, OnTriggerEnter)
        .TORVO_RT_METHOD(C, RefreshCollected)
        .TORVO_RT_METHOD(C, ApplyCollectedLook)
        .TORVO_RT_METHOD(C, ResetPosition)
        .TORVO_RT_METHOD(C, OnNotificationEvent)
        .TORVO_RT_METHOD(C, OnGameStateEvent);
}
