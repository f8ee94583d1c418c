// The piston: a part that moves by a sliding joint of its own. It carries a head body on a joint
// limited along its local y axis; fired, it first breaks the joints between itself and the neighbour
// it points at (in its own group), drives the head out, holds it, pulls it back on a softer spring
// and resets it, so that the head pushes that neighbour away. A band is stretched from the part to the
// head while the head is out.
#pragma once

#include "game/vehicle/parts/BasePart.h"

namespace TorvoEngine
{
struct ConfigurableJoint;
struct Rigidbody;
} // namespace TorvoEngine

struct PistonPart : BasePart
{
    float m_bandLocalZ;
    int32_t m_solverIterations;
    TorvoEngine::GameObject* m_baseVisual;
    TorvoEngine::GameObject* m_band;
    TorvoEngine::GameObject* m_head;
    TorvoEngine::Rigidbody* m_headBody;
    TorvoEngine::GameObject* m_headVisual;
    TorvoEngine::Object* m_headPrefab;
    bool m_firing;
    bool m_canFire;
    int32_t m_state;
    float m_extendTarget;
    float m_sideJitter;
    float m_retractTimeout;
    float m_extendDuration;
    float m_driveSpring;
    float m_driveDamper;
    bool m_mirrorVisuals;
    float m_extendStartTime;
    float m_retractStartTime;
    rt::List<TorvoEngine::Component*>* m_neighbourJoints;
    BasePart* m_neighbour;

    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kExtending = 1;
    static constexpr int32_t kRetracting = 2;
    // The head's travel, its drives along x, its mass at rest and while retracting, and the rise of
    // its solver iterations.
    static constexpr float kTravel = 1.0f;
    static constexpr float kSideSpring = 1000.0f;
    static constexpr float kSideDamper = 5.0f;
    static constexpr float kHeadMass = 0.5f;
    static constexpr float kRetractingMass = 0.01f;
    static constexpr float kSolverFactor = 1.6f;
    static constexpr float kRetractDamper = 2.5f;
    static constexpr float kExtendingLimitSpring = 0.1f;
    static constexpr float kRestDistance = 0.1f;
    // The part type of a neighbour that a glued vehicle's piston may still push off.
    static constexpr int32_t kPushableWhenGlued = 24;
    static constexpr const char* kBandName = "Band";
    static constexpr const char* kVisualName = "Visual";
    static constexpr const char* kAltSoundFeature = "PistonAltSound";

    void Ctor();

    // --- overrides of the part base ---
    void InitializeComponentBody();
    // Chosen on the building screen, the part shows its unturned pose (rotation 0).
    void OnPartSelectedBody();
    void SetRotationBody(int32_t rotation);
    void CreateRigidbodyBody();
    void OnConnectionChangedBody();
    bool CanBeActivatedBody() { return m_canFire; }
    int32_t GetFacingDirectionBody() { return (m_rotation + 3) % 4; }
    int32_t IsToggleBody() { return 1; }
    bool IsActiveBody() { return m_firing; }
    int32_t GetPowerUnitsBody() { return 0; }
    void OnAssembledBody() { AttachHead(); }
    void OnPressBody() { Fire(); }

    // --- own operations ---
    void AttachHead();
    void ResetHead();
    void Fire();
    rt::IEnumerator* FireRoutine(float delay);
    // The first step of a fire cycle once its delay is over: the neighbour let go, the head driven out.
    void BeginFiring();
    void UpdateHead();
    void Update() { UpdateHead(); }
    void IgnoreHeadCollisions();
    void UpdateMirroring();
    static void SetPositionSigns(TorvoEngine::Transform* t, bool negateX, bool negateY);
    TorvoEngine::ConfigurableJoint* HeadJoint();

    static void RegisterClass(rt::Image* image);
};

// The coroutine of PistonPart::FireRoutine: state 0 not started, 1 waiting its delay, -1 done.
struct PistonFireRoutine : rt::Object
{
    PistonPart* m_piston;
    float m_delay;
    int32_t m_state;
    rt::Object* m_current;

    bool MoveNext();
    rt::Object* get_Current() { return m_current; }
    void Reset();
    void Dispose() { m_state = -1; }
};

void RegisterPistonClasses(rt::Image* image);
