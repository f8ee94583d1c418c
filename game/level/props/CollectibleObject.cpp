/*
 * Switches a level object between shown and taken without destroying it. CacheParts records the
 * start position and the parts to switch, Collect makes the one-way step to taken, and ResetObject
 * undoes it; both go through SetHidden. Nothing here calls CacheParts, so a derived class must do
 * so before the first Collect, SetHidden or ResetObject, which need its lists and start position.
 */
#include "game/level/props/CollectibleObject.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GenericRecords.h"
#include "game/level/LevelManager.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

// A second call takes the current position as the new start and builds fresh lists, so entries are
// not doubled but a moved object gets a new reset point.
void CollectibleObject::CacheParts()
{
    Transform* own = get_transform();
    m_startPosition = own->get_position();
    m_ownRenderer = GetComponent<Renderer>();
    m_ownCollider = GetComponent<Collider>();
    m_childRenderers = rt::NewList<Renderer*>();
    m_childColliders = rt::NewList<Collider*>();
    for (Renderer* renderer : *GetChildComponents<Renderer>(this))
        m_childRenderers->Add(renderer);
    for (Collider* collider : *GetChildComponents<Collider>(this))
        m_childColliders->Add(collider);
}

// Changes only what is seen and touched: m_collected is left alone, so an object can be hidden
// without counting as taken.
void CollectibleObject::SetHidden(bool hidden)
{
    if (Object::op_Implicit(m_ownRenderer))
        m_ownRenderer->set_enabled(!hidden);
    if (Object::op_Implicit(m_ownCollider))
        m_ownCollider->set_enabled(!hidden);
    m_hidden = hidden;
    SetChildrenHidden(hidden);
    // With its colliders off a dynamic body would fall away while hidden; as a kinematic one it is
    // no longer moved by gravity.
    if (auto* body = GetComponent<Rigidbody>(); Object::op_Implicit(body))
        body->set_isKinematic(hidden);
}

// Leaves m_hidden as it is, so a direct call hides the children while get_IsHidden still gives the
// old state.
void CollectibleObject::SetChildrenHidden(bool hidden)
{
    // A direct child without a renderer or a collider (an effect child) has an empty entry: it is
    // passed over, so one bare child cannot leave a taken object half shown and still solid.
    for (int32_t i = 0; i < Deref(m_childRenderers)->get_Count(); ++i)
        if (Renderer* renderer = m_childRenderers->get_Item(i); Object::op_Implicit(renderer))
            renderer->set_enabled(!hidden);
    for (int32_t i = 0; i < Deref(m_childColliders)->get_Count(); ++i)
        if (Collider* collider = m_childColliders->get_Item(i); Object::op_Implicit(collider))
            collider->set_enabled(!hidden);
}

void CollectibleObject::Collect()
{
    // Makes the effect, sound and event happen once until ResetObject clears the flag, even if
    // several contacts call in.
    if (m_collected)
        return;
    // Only a live level in the completed state blocks collecting; without a level manager the
    // object can still be taken.
    if (auto* level = rt::As<LevelManager>(get_LevelController());
        Object::op_Implicit(level) && level->get_GameState() == kCompletedState)
        return;
    const Vector3 at = get_transform()->get_position();
    if (Object::op_Implicit(m_effectPrefab))
        Object::Instantiate(m_effectPrefab, at, m_effectPrefab->get_transform()->get_rotation());
    auto* data = rt::As<GameData>(get_GameData());
    if (GameAudioManager* audio = GameAudioManager::get_Instance();
        data != nullptr && Object::op_Implicit(data->m_collectSound) && Object::op_Implicit(audio))
        audio->SpawnAudioSourceAt(data->m_collectSound, at);
    // Set before the event goes out, so a handler run from within Send sees the object as
    // collected and a nested Collect returns at once. The object is hidden only after Send.
    m_collected = true;
    EventManager::Send<ObjectCollectedEvent>(ObjectCollectedEvent{});
    SetHidden(true);
}

void CollectibleObject::ResetObject()
{
    m_collected = false;
    // Moved while still hidden, so the colliders come back on at the start position and not where
    // the object was taken.
    get_transform()->set_position(m_startPosition);
    SetHidden(false);
}

void CollectibleObject::RegisterClass(rt::Image* image)
{
    using C = CollectibleObject;
    // Only the effect prefab is registered public; the other fields are state that the object
    // fills in itself.
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<C, GameBehaviour>(image, game::kGameNamespace, "CollectibleObject",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_effectPrefab, F)
        .TORVO_RT_FIELD(C, m_collected, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_hidden, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_startPosition, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_ownRenderer, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_childRenderers, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_ownCollider, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_childColliders, rt::FieldAttr::Private)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, CacheParts)
        .TORVO_RT_METHOD(C, get_IsCollected)
        .TORVO_RT_METHOD(C, get_IsHidden)
        .TORVO_RT_METHOD(C, SetHidden)
        .TORVO_RT_METHOD(C, SetChildrenHidden)
        .TORVO_RT_METHOD(C, Collect)
        .TORVO_RT_METHOD(C, ResetObject);
}
