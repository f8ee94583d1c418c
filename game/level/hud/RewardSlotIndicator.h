// A scene indicator of the live events' reward slots: it shows on itself the reward of the first ready
// slot (its backdrop and item visuals and the ready object); when none is ready but a slot's session
// timer runs, it waits in real time for the soonest one and looks again. The visuals come from the scene's
// RewardVisuals registry.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/core/GameBehaviour.h"
#include "game/core/Singleton.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct Transform;
} // namespace TorvoEngine

// The reward visuals by kind: an item prefab and a backdrop prefab per kind (0 to 6), set in the scene.
struct RewardVisuals : Singleton<RewardVisuals>
{
    rt::List<TorvoEngine::GameObject*>* m_itemPrefabs;
    rt::List<TorvoEngine::GameObject*>* m_backdropPrefabs;

    void Ctor() { Singleton<RewardVisuals>::Ctor(); }
    void Awake() { SetAsPersistentInstance(); }
    // A new object of the kind's prefab under the parent with the local placement; null for a kind
    // without a prefab or without the registry.
    static TorvoEngine::GameObject* CreateItemVisual(int32_t kind, TorvoEngine::Transform* parent,
                                                     TorvoEngine::Vector3 position, TorvoEngine::Vector3 scale);
    static TorvoEngine::GameObject* CreateBackdropVisual(int32_t kind, TorvoEngine::Transform* parent,
                                                         TorvoEngine::Vector3 position, TorvoEngine::Vector3 scale);
    static void RegisterClass(rt::Image* image);
};

struct RewardSlotIndicator : GameBehaviour
{
    TorvoEngine::GameObject* m_readyObject;
    int32_t m_slotCount;
    int32_t m_shownSlot; // -1 until a reward is shown
    int32_t m_waitedSlot; // the slot of the pending wait, -1 without one
    bool m_listening;

    void Ctor();
    void Awake();
    void Start();
    void OnDisable();
    void OnDestroy();
    void Refresh();
    // The first ready slot (an entry whose state is the ready text, or a run-out timer with an entry);
    // -1 when none.
    int32_t FindReadySlot();
    // The slot whose running timer has the least time left (equal times: the lower slot); slots whose
    // timer ran out are skipped, ready or not, so that a wait never starts at zero. -1 when none.
    int32_t FindSoonestSlot();
    int32_t GetSlotRewardKind(int32_t slot);
    void ShowReward(int32_t kind);
    void WaitForSlot(int32_t slot);
    static void RegisterClass(rt::Image* image);
};
