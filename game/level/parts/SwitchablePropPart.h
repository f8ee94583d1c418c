// The base of vehicle parts that the player switches on and off: it shows one of two visuals and switches
// the area prop on the same object with it (a part can carry a blowing area that follows its state).
#pragma once

#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Vector3.h"
#include "game/vehicle/parts/BasePart.h"

struct PropController;
namespace TorvoEngine
{
struct SphereCollider;
}

struct SwitchablePropPart : BasePart
{
    TorvoEngine::GameObject* m_onVisual;
    TorvoEngine::GameObject* m_offVisual;
    bool m_on;
    PropController* m_prop;

    void Ctor() { BasePart::Ctor(); }

    // --- overrides of the part base ---
    // The base set-up, the visual of the state, and the prop on the same object (none is fine).
    void InitializeComponentBody();
    bool CanBeActivatedBody() { return true; }
    int32_t IsToggleBody() { return 1; }
    bool IsActiveBody() { return m_on; }
    // A press during a run toggles the part.
    void OnPressBody() { Toggle(); }

    // The other state: its visual, the prop switched with it, the body woken (virtual).
    void Toggle() { rt::Virtual<&SwitchablePropPart::ToggleBody>(this); }
    void ToggleBody();
    bool get_IsOn() { return m_on; }

    static void RegisterClass(rt::Image* image);
};

// A switchable prop part that latches: it starts in its configured state, and when the level starts the
// run it switches itself (and its prop) on for good. It is never pressed, listed among the run's parts
// or stacked. Unlike its base it needs both visuals and the prop.
struct LatchingPropPart : SwitchablePropPart
{
    void Ctor() { SwitchablePropPart::Ctor(); }

    // The visuals and the prop of the configured state; not the bases' set-up.
    void InitializeComponentBody();
    bool CanBeActivatedBody() { return false; }
    bool IsListedInRunBody() { return false; }
    bool CanBeStackedBody() { return false; }
    void OnPressBody() {}
    // On for good, then the base's handling of the level's start.
    void OnLevelStartedBody();

    static void RegisterClass(rt::Image* image);
};

// A light part whose light flickers while on: from each switch-on of its prop until the next switch-off,
// the light's visual (x and y scale) and the first sphere collider among its active children swing around
// the prop's radius by the product of two sines of real time, at most `m_amplitude` either way. A
// switch-off leaves the last size in place.
struct PulsingLightPart : SwitchablePropPart
{
    float m_frequencyA;
    float m_frequencyB;
    float m_amplitude;
    float m_baseSize;
    bool m_pulsing;
    TorvoEngine::Transform* m_target;
    TorvoEngine::SphereCollider* m_sphereCollider;

    void Ctor() { SwitchablePropPart::Ctor(); }

    // The prop of its object, with the pulse following its switches.
    void Awake();
    void OnDestroy();
    void StartPulse();
    void StopPulse();
    void Update();

    static void RegisterClass(rt::Image* image);
};

// A powered part that pulses while switched on: a rising phase pushes it up with its force, a falling
// phase down with a fifth of it, each of one period (1 / (7 p) seconds at power factor p, so a part
// without power never leaves its phase), its "Spring" child squashing and stretching with the phases.
// While rising it also brakes its own motion with a quadratic drag (at most 60 along either axis). The
// press switches it; its power group's record on the vehicle is recounted then.
struct HopperPart : BasePart
{
    float m_forceSetting;
    bool m_enabled;
    float m_force;
    TorvoEngine::GameObject* m_spring;
    bool m_rising;
    float m_phaseTime;
    float m_period;
    TorvoEngine::Vector3 m_lowPosition;
    TorvoEngine::Vector3 m_highPosition;
    bool m_powered;
    float m_restWidth;

    static constexpr const char* kSpringChild = "Spring";
    static constexpr float kLowOffset = -0.05f;
    static constexpr float kHighOffset = 0.25f;
    static constexpr float kDragLimit = 60.0f;
    static constexpr float kDragHeight = 0.2f;
    static constexpr float kSquashDrop = -0.45f;

    void Ctor();

    // --- overrides of the part base ---
    bool CanBeActivatedBody() { return m_powered; }
    int32_t IsToggleBody() { return 1; }
    bool IsActiveBody() { return m_enabled; }
    bool IsListedInRunBody() { return true; }
    void InitializeComponentBody();
    // The power factor and the group's record give the period and the force.
    void OnVehicleBuiltBody() { UpdatePower(); }
    void OnPressBody() { TogglePressed(); }
    // The part's switch (the base's powered setter): stores the state and recounts the group's record.
    void SetPoweredBody(bool on) { SetEnabled(on); }

    // The part's rotation a quarter turn on (its spring stands along the part's up).
    int32_t GetRotation() { return AddRotationSteps(m_rotation, 1); }
    void UpdatePower();
    void ResetVisual();
    void FixedUpdate() { PhysicsStep(TorvoEngine::Time::get_fixedDeltaTime()); }
    void PhysicsStep(float dt);
    void TogglePressed();
    void SetEnabled(bool enabled);

    static void RegisterClass(rt::Image* image);
};

// A component whose presence marks an object; it has nothing of its own.
struct MarkerBehaviour : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    static void RegisterClass(rt::Image* image);
};

// Strengthens the vehicle when the level starts the run: unless its controller reports state 2, the
// controller's mode becomes 3 and every joint of the vehicle unbreakable.
struct ReinforcingPart : BasePart
{
    static constexpr int32_t kReinforcedMode = 3;

    void Ctor() { BasePart::Ctor(); }
    void OnLevelStartedBody();

    static void RegisterClass(rt::Image* image);
};

// A switchable prop part that also switches the level's prop director: the director's mode follows the
// part's state (unless the vehicle's second flag is set), and goes off with the part.
struct DirectorModePart : SwitchablePropPart
{
    void Ctor() { SwitchablePropPart::Ctor(); }
    void ToggleBody();
    void OnDestroy();

    static void RegisterClass(rt::Image* image);
};
