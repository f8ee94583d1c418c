// The base of the level items the running vehicle picks up by touching them. It remembers where the
// item started, tests trigger contacts against the running vehicle, plays the collection effect and
// sound, hides the item with its renderers, colliders and body, tells the game through the event bus,
// and puts the item back at its start when the level restarts. For the tracked kinds the collection is
// stored per level under a key the subclass builds, and a stored item shows its collected look.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct Collider;
struct GameObject;
} // namespace TorvoEngine
struct BasePart;

struct CollectibleItem : GameBehaviour
{
    // Told about each collection of the item (after the bus's event).
    struct ItemCollectedHandler : rt::TypedDelegate<void(CollectibleItem*)>
    {
    };
    TorvoEngine::GameObject* m_collectEffect;
    TorvoEngine::GameObject* m_rewardPrefab;
    bool m_hidden;
    TorvoEngine::Vector3 m_startPosition;
    bool m_hasStartPosition;
    bool m_collected;
    bool m_usesPhysics;
    bool m_tracked;
    bool m_storedCollected;
    rt::Array<TorvoEngine::Component*>* m_components;
    rt::String* m_key;
    ItemCollectedHandler* m_collectedHandlers;

    // A part touching the item collects it from this near the vehicle's core part (strictly below).
    static constexpr float kCollectReach = 2.5f;
    // The part type that collects whether attached or not, and that of the vehicle's core part.
    static constexpr int32_t kLoosePartType = 45;
    static constexpr int32_t kCorePartType = 10;
    // The level manager's build state: no contact collects while the vehicle is being built.
    static constexpr int32_t kBuildState = 8;
    // Materials whose name starts with this take the second collected-look material.
    static constexpr const char* kSecondLookPrefix = "Collectible_B";
    // The child hidden on an item shown in its collected look.
    static constexpr const char* kNewMarkerName = "NewMarker";

    void Ctor();

    // --- virtual operations ---
    void SetHidden(bool hide) { rt::Virtual<&CollectibleItem::SetHiddenBody>(this, hide); }
    void SetHiddenBody(bool hide);
    void Collect() { rt::Virtual<&CollectibleItem::CollectBody>(this); }
    void CollectBody();
    void OnCollected() { rt::Virtual<&CollectibleItem::OnCollectedBody>(this); }
    void OnCollectedBody() {}
    void HandleNotification(int32_t code) { rt::Virtual<&CollectibleItem::HandleNotificationBody>(this, code); }
    void HandleNotificationBody(int32_t code);
    void HandleGameState(int32_t state) { rt::Virtual<&CollectibleItem::HandleGameStateBody>(this, state); }
    void HandleGameStateBody(int32_t state);
    // The progress key of the item; every kind supplies its own.
    rt::String* BuildKey();

    void add_Collected(ItemCollectedHandler* handler) { rt::EventAdd(m_collectedHandlers, handler); }
    void remove_Collected(ItemCollectedHandler* handler) { rt::EventRemove(m_collectedHandlers, handler); }
    // --- queries ---
    bool IsCollected() { return m_collected; }
    bool get_IsCollected() { return m_collected; }
    TorvoEngine::Vector3 get_StartPosition() { return m_startPosition; }
    rt::String* get_Key();
    // The first vehicle part up the collider's parent chain, or null.
    static BasePart* FindPart(TorvoEngine::Collider* collider);
    TorvoEngine::GameObject* SpawnRewardPrefab();

    // --- engine messages and steps ---
    void Start();
    void OnDestroy();
    void OnTriggerEnter(TorvoEngine::Collider* other);
    void RefreshCollected();
    void ApplyCollectedLook();
    void ResetPosition();
    void OnNotificationEvent(ObjectCodeEvent event) { HandleNotification(event.code); }
    void OnGameStateEvent(GameStateChangedEvent event) { HandleGameState(event.state); }
    // Whether the item is of a kind whose collection is stored per level.
    bool IsTrackedKind();

    static inline rt::Method* s_buildKey = nullptr;
    static void RegisterClass(rt::Image* image);
};
