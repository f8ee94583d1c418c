// A vehicle part that turns the air flowing past it into lift: the angle between the flow and the part's
// right axis (mirrored when the part is flipped) picks a coefficient from a 13-point curve, and the force
// stands across the flow, grows with the squared airspeed and is at most 100 long. A force area's outside
// air velocity counts against the part's own velocity for one step. Its two attachment pictures show
// where the part connects (above or at a side, below or at a side).
#pragma once

#include "game/vehicle/parts/BasePart.h"

struct LinearCurve;

struct LiftPart : BasePart
{
    float m_liftFactor;
    float m_spareFactor; // kept with the level data; the part does not read it
    LinearCurve* m_liftCurve;

    static constexpr float kMaxForce = 100.0f;
    // The attachment pictures, found by name.
    static constexpr const char* kTopAttachment = "AttachmentTop";
    static constexpr const char* kBottomAttachment = "AttachmentBottom";

    void Ctor();
    void Awake();
    // Adds the 13 points of the angle (degrees) to coefficient curve.
    void BuildLiftCurve();
    // Its own rigid body (added when missing): in the game's plane, drag 1, angular drag 0.2, interpolated.
    void CreateRigidbodyBody();
    void OnConnectionChangedBody();
    void OnFlipChangedBody();
    // Without the level's power check always; with it, when the four neighbour cells offer support.
    bool HasSupport();
    void FixedUpdate();
    // The lift of the relative air velocity v over a part with these axes.
    TorvoEngine::Vector3 LiftForce(TorvoEngine::Vector3 v, TorvoEngine::Vector3 right,
                                   TorvoEngine::Vector3 forward, bool flipped);

    static void RegisterClass(rt::Image* image);
};
