// The thrust part. While switched on and powered by its component it pushes its own rigid body along
// one of its four local directions each physics step, with a thrust and a top speed that grow with the
// component's power factor and fade above the top speed; it spins its blade, plays its particles and
// loops its engine sound. Blowing backwards (direction 2) against a surface behind the blades adds a
// ground effect; part type 22 also brakes quadratically above its top speed; the rotor variant turns
// its blade about the local up axis, holds the vehicle against spinning and leans its thrust upwards.
#pragma once

#include "engine/scripting/api/math/Quaternion.h"
#include "game/vehicle/parts/NeighbourSupportedPart.h"

namespace TorvoEngine
{
struct ParticleSystem;
struct Rigidbody;
} // namespace TorvoEngine

struct PropellerPart : NeighbourSupportedPart
{
    float m_baseForce;
    int32_t m_directionIndex;
    bool m_isRotor;
    bool m_isOn;
    float m_baseMaxSpeed;
    TorvoEngine::Transform* m_blade;
    TorvoEngine::Quaternion m_bladeRestRotation;
    float m_bladeAngle;
    TorvoEngine::Vector3 m_liftDirection;
    float m_targetSpin;
    float m_spin;
    float m_force;
    float m_maxSpeed;
    TorvoEngine::GameObject* m_loopSound;
    TorvoEngine::GameObject* m_loopSoundPrefab;
    float m_powerFactor;
    TorvoEngine::ParticleSystem* m_particles;
    // True while a switch runs: the group refresh it makes switches the component's power parts, so a
    // propeller that also supplies power would otherwise switch itself again without end.
    bool m_switching;

    // The spin a switched-off blade restarts its spin-down from, and the angle it shows then.
    static constexpr float kSpinDownStart = 800.0f;
    static constexpr float kSwitchOffAngle = 292.3f;
    // Spin per unit of power factor and the extra spin of any powered propeller.
    static constexpr float kSpinPerPower = 1000.0f;
    static constexpr float kPoweredSpinBase = 700.0f;
    // The rigid body's angular drag of a rotor while on (holding the vehicle against spinning) and off.
    static constexpr float kRotorDragOn = 1000.0f;
    static constexpr float kRotorDragOff = 1.0f;
    // The ground-effect ray's length behind the part.
    static constexpr float kGroundRayLength = 1.0f;
    // The part type with the top-speed brake, and the strength of the brake.
    static constexpr int32_t kBrakedType = 22;
    static constexpr float kBrakeStrength = 4.0f;

    void Ctor() { NeighbourSupportedPart::Ctor(); }

    // --- overrides of the part base ---
    // Switches on (only with power: a positive target spin) or off, tells the vehicle's group, starts
    // or stops the loop sound and enables the companion marker exactly while off.
    void SetPoweredBody(bool on);
    bool IsActiveBody() { return m_isOn; }
    bool CanBeActivatedBody() { return m_targetSpin > 0.0f; }
    int32_t IsToggleBody() { return 1; }
    // The grid direction the thrust points to.
    int32_t GetFacingDirectionBody() { return AddRotationSteps(m_rotation, m_directionIndex); }
    // Part type 4 turned upside down (rotation 3) hangs on a weaker joint.
    int32_t GetJointStrengthBody() { return m_partType == 4 && m_rotation == 3 ? 2 : m_jointStrength; }
    // The blade's rest rotation and the lift direction of the running copy; off.
    void OnAssembledBody();
    // Takes the component's power factor (ApplyPowerFactor).
    void OnVehicleBuiltBody();
    // The player's press toggles it.
    void OnPressBody() { SetPowered(!m_isOn); }

    // --- own operations ---
    // Force, top speed and spin for a power factor p (0 without power); a factor above 1 counts as
    // p^0.75. No power stops the blade and switches a running propeller off.
    void ApplyPowerFactor(float p);
    void InitializeComponentBody();
    void FixedUpdate();
    // Turns the blade to the current angle.
    void Update();
    // The thrust after the speed limit: full up to the top speed along the direction, then
    // force / (1 + excess).
    float LimitForceBySpeed(float force, TorvoEngine::Vector3 direction);
    void StartLoopSound();
    // The thrust direction in world space through the current transform.
    TorvoEngine::Vector3 WorldThrustDirection();
    bool get_IsOn() { return m_isOn; }
    // The same steps under the names the vehicle's screens and tools use: powered (a positive target
    // spin), always switchable, the grid direction of the thrust, the power taken afresh from the
    // vehicle, the switch and its toggle.
    bool get_IsPowered() { return m_targetSpin > 0.0f; }
    bool IsSwitchable() { return true; }
    int32_t get_WorldDirection() { return GetFacingDirectionBody(); }
    void UpdatePower() { OnVehicleBuiltBody(); }
    void SetEnabled(bool on) { SetPowered(on); }
    void Toggle() { SetPowered(!m_isOn); }
    // The variant shown for the part: part type 4 upside down (rotation 3) shows variant 2, any other
    // its own variant index.
    int32_t GetVariantIndex() { return m_partType == 4 && m_rotation == 3 ? 2 : m_customPartIndex; }

    static void RegisterClass(rt::Image* image);

private:
    TorvoEngine::Rigidbody* Body();
};

// Keeps its object's world rotation at identity after every frame's movement (a label or shadow on a
// part that turns with the vehicle).
struct KeepWorldRotation : TorvoEngine::MonoBehaviour
{
    void LateUpdate();
    static void RegisterClass(rt::Image* image);
};

// The propeller prefab's companion marker: no behaviour of its own; the propeller enables it exactly
// while it is off, so other code can tell an idle propeller by the marker's enabled flag.
struct PropellerIdleMarker : TorvoEngine::MonoBehaviour
{
    static void RegisterClass(rt::Image* image);
};

void RegisterPropellerClasses(rt::Image* image);
