// The tethered lift (built as part type 43, type 1 once running): it pulls upward with a constant force
// that fades above its top speed and hangs on a springy tether from the first part below it that can
// hold it (within five cells). Several can be stacked in one cell of the building grid; assembled, each
// becomes a part of its own. It pops when it touches the ground, the second contact layer or an object
// with the pop tag. The part it hangs from carries an AnchorStabilizer that keeps it upright with a
// spring-limited joint, stronger with each tether and shared among the vehicle's lifts.
//
// The saved layout records one unit per cell and no stack count, so a stack of n saved and loaded back
// is a single lift.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/vehicle/parts/BasePart.h"

namespace TorvoEngine
{
struct ConfigurableJoint;
struct SpringJoint;
} // namespace TorvoEngine
struct AnchorLine;
struct AnchorStabilizer;

struct TetheredLiftPart : BasePart
{
    float m_liftForce;
    float m_maxLiftSpeed;
    bool m_flagA;
    TorvoEngine::Vector3 m_liftDirection;
    int32_t m_stackCount;
    bool m_popped;
    bool m_randomPopSound;
    TorvoEngine::GameObject* m_runVisual;
    TorvoEngine::GameObject* m_buildVisual;
    TorvoEngine::Object* m_ropeMaterial;
    BasePart* m_tetherTarget;
    TorvoEngine::Vector3 m_anchorOffset;
    AnchorStabilizer* m_stabilizer;
    TorvoEngine::SpringJoint* m_spring;
    AnchorLine* m_rope;

    // The part type a tethered lift counts as once running, and its built type.
    static constexpr int32_t kRunningType = 1;
    static constexpr int32_t kBuiltType = 43;
    // How many cells below it looks for a part to hang from.
    static constexpr int32_t kSearchDepth = 5;
    static constexpr float kBodyRadius = 0.5f;
    static constexpr float kMass = 0.1f;
    static constexpr float kDrag = 2.0f;
    static constexpr float kAngularDrag = 0.5f;
    // Rotations x and y frozen; the position is free.
    static constexpr int32_t kConstraints = 48;
    // The tether: slack on a driver, its spring and damper, its spread of lengths.
    static constexpr float kDriverSlack = 0.3f;
    static constexpr float kSpring = 100.0f;
    static constexpr float kDamper = 10.0f;
    static constexpr float kMinSpread = 0.8f;
    static constexpr float kMaxSpread = 1.2f;
    static constexpr const char* kPopTag = "Pop";
    static constexpr const char* kPopCounterKey = "lifts_popped";
    static constexpr const char* kPopAchievements[3] = {"achievement_pop_1", "achievement_pop_2",
                                                        "achievement_pop_3"};

    void Ctor();

    // --- overrides of the part base ---
    // The base set-up, the behaviour off until the vehicle assembles the running copy, the build
    // visual shown.
    void InitializeComponentBody();
    void OnAssembledBody() { AttachTether(); }
    void BreakBody() { Pop(); }
    void CreateRigidbodyBody();
    // A lift never supports a neighbour and never takes a cell partner.
    int32_t GetNeighbourSupportBody() { return 0; }
    void OnConnectionChangedBody() {}

    // --- own operations ---
    static void SetRenderersEnabled(TorvoEngine::GameObject* object, bool enabled);
    void AttachTether();
    void SetStabilizerStrength(float strength);
    // The lift force after the speed limit: full up to the top speed along the direction, then
    // force / (1 + excess).
    float LiftScale(float force, TorvoEngine::Vector3 direction);
    void FixedUpdate();
    void OnCollisionEnter(TorvoEngine::Collision* collision);
    void Pop();
    static void CountPops();

    static void RegisterClass(rt::Image* image);

private:
    BasePart* FindTetherTarget();
};

// Keeps the part a lift hangs from upright: a joint limited about x with a spring whose strength grows
// with the number of tethers using it.
struct AnchorStabilizer : TorvoEngine::MonoBehaviour
{
    int32_t m_users;
    TorvoEngine::ConfigurableJoint* m_joint;

    static constexpr float kSpringPerUser = 20.0f;
    static constexpr float kStartSpring = 100.0f;

    void Acquire();
    void Release();
    void SetStrength(float x);
    // Each frame: the joint's connected anchor follows the object, so only its rotation is held.
    void UpdateAnchor();

    static void RegisterClass(rt::Image* image);
};

void RegisterTetheredLiftClasses(rt::Image* image);
