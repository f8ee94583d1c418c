// A trigger volume that pushes every vehicle part inside it while the level runs: each physics step it
// adds the force from the area towards its target point (times the strength) to each part's rigid body
// and gives the part an outside air velocity of 4 times the force's direction (times the strength),
// which lift parts read. A part whose two colliders are inside is listed, and pushed, twice.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct Collider;
}
struct BasePart;

struct ForceArea : GameBehaviour
{
    TorvoEngine::Vector3 m_target; // the world point the force points to
    float m_strength;
    bool m_drawArrows; // kept with the level data; the area itself does not read it
    rt::List<BasePart*>* m_parts;
    bool m_active;

    // The outside air velocity a pushed part gets, per unit of strength.
    static constexpr float kAirSpeed = 4.0f;
    // The editor's arrows: one every 8 units over the box, heads 210 degrees off the shaft, 0.35 long.
    static constexpr float kArrowSpacing = 8.0f;
    static constexpr float kArrowHeadAngle = 210.0f;
    static constexpr float kArrowHeadScale = 0.35f;
    // The game states that start pushing and that empty the list (running, building).
    static constexpr int32_t kRunningState = 6;
    static constexpr int32_t kBuildingState = 1;

    void Ctor();
    void Awake();
    void OnDestroy();
    void OnGameStateChanged(GameStateChangedEvent event);
    void OnTriggerEnter(TorvoEngine::Collider* other);
    void OnTriggerExit(TorvoEngine::Collider* other);
    void FixedUpdate();
    void OnDrawGizmos();
    void ClearParts();
    // The force of one step before the strength: the target minus the area's position.
    TorvoEngine::Vector3 get_Force();

    static void RegisterClass(rt::Image* image);
};
