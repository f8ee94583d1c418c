// Level objects a vehicle drives through on its way to the goal: the part-disabling zone, which
// catches a power group of the running vehicle and switches its core part off for five seconds, and
// the bonus pickup, which pops when the vehicle's reference part drives into it and counts one pickup.
#pragma once

#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/List.h"

struct BasePart;
struct CorePart;
struct Contraption;
namespace TorvoEngine
{
struct Collider;
struct ParticleSystem;
} // namespace TorvoEngine

struct PartDisableZone : GameBehaviour
{
    TorvoEngine::GameObject* m_effect;
    rt::List<BasePart*>* m_caughtParts;
    CorePart* m_switchedPart;

    // How long a caught core part stays off, and the achievement a capture reports.
    static constexpr float kDisableSeconds = 5.0f;
    static constexpr const char* kCaptureAchievement = "achievement_part_disabled";
    static constexpr int32_t kRunningState = 6;

    void Ctor();
    void Awake();
    void OnDestroy() { Teardown(); }
    void Teardown();
    void OnGameStateChanged(GameStateChangedEvent event);
    void OnTriggerEnter(TorvoEngine::Collider* collider);
    rt::IEnumerator* ReenableLater(float delay);
    // The coroutine's end: the switched part, when it still lives, is enabled again.
    void Reenable();
    int32_t get_CaughtCount();

    static void RegisterClass(rt::Image* image);
};

// Steps the vehicle's pending component computation to its end (at most 101 steps) and commits it, so
// that its parts' power groups are current.
void FinishPendingUpdate(Contraption* contraption);

struct BonusPickup : GameBehaviour
{
    bool m_triggered;

    // The tag every part of a vehicle carries (the motor wheel's no-push layer has the same name).
    static constexpr const char* kPartTag = "Contraption";
    static constexpr float kReach = 2.0f;
    static constexpr float kStep = 0.03f;
    static constexpr float kBurstSeconds = 1.5f;

    void OnTriggerEnter(TorvoEngine::Collider* collider);
    // Climbs from the transform to the first tagged ancestor; pops when its part is not of type 1, 2 or
    // 3 and it lies within 2 units of the running vehicle's reference part. True when it popped.
    bool CheckTrigger(TorvoEngine::Transform* transform);
    rt::IEnumerator* PopSequence();

    static void RegisterClass(rt::Image* image);
};

void RegisterLevelPickupClasses(rt::Image* image);
