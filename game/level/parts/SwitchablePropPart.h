// The base of vehicle parts that the player switches on and off: it shows one of two visuals and switches
// the area prop on the same object with it (a part can carry a blowing area that follows its state).
#pragma once

#include "game/vehicle/parts/BasePart.h"

struct PropController;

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
