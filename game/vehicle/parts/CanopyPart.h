// A vehicle part with a canopy the player opens and closes during the run. Open, it brakes the part
// against the air: a quadratic drag along the part's up axis and half as much along its right axis,
// each limited to 60, applied 0.2 units above the part, on the velocity relative to what other parts
// add to the part's environment velocity (consumed here). A press starts a transition (a second press
// during it calls it off); the canopy's root moves and scales over the transition time with a small
// push on the part, and only when the transition ends does the canopy change state and play its sound.
#pragma once

#include "engine/scripting/api/math/Vector2.h"
#include "game/vehicle/parts/BasePart.h"

struct CanopyPart : BasePart
{
    static constexpr const char* kRootName = "CanopyRoot";
    static constexpr const char* kCanopyName = "Canopy";
    static constexpr float kForceLimit = 60.0f;
    static constexpr float kLift = 0.2f;

    bool m_toggling;
    float m_push;
    TorvoEngine::GameObject* m_canopyRoot;
    TorvoEngine::GameObject* m_canopy;
    bool m_open;
    float m_elapsed;
    float m_transitionTime;
    TorvoEngine::Vector3 m_closedPosition;
    TorvoEngine::Vector3 m_openPosition;
    bool m_canToggle;
    float m_openScaleX;

    void Ctor();
    // The drag magnitudes along up (x) and right (y) for the relative velocity, each limited to 60.
    static TorvoEngine::Vector2 DragForces(TorvoEngine::Vector3 velocity, TorvoEngine::Vector3 up,
                                           TorvoEngine::Vector3 right);

    // Part base hooks: set-up, preparation, visual reset, activation and the queries.
    void InitializeComponentBody();
    void OnVehicleBuiltBody();
    void ResetVisual();
    void OnPressBody();
    void SetPoweredBody(bool on) { SetToggling(on); }
    bool CanBeActivatedBody() { return m_canToggle; }
    bool IsActiveBody() { return m_toggling; }
    int32_t IsToggleBody() { return 1; }
    int32_t NextRotation() { return AddRotationSteps(m_rotation, 1); }

    void SetOpen(bool open);
    void SetToggling(bool toggling) { m_toggling = toggling; }
    bool get_IsOpen() { return m_open; }
    bool get_IsToggling() { return m_toggling; }
    void FixedUpdate() { PhysicsStep(); }
    void PhysicsStep();
    // One transition step of `dt` seconds: root pose, push and, past the transition time, the flip.
    void StepTransition(float dt);

    static void RegisterClass(rt::Image* image);
};
