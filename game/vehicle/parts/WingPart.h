// The wing: every physics step of the running vehicle it turns the airflow over it into lift. The
// angle of attack between the airflow and the wing's chord picks a lift coefficient from a fixed
// curve; the force stands across the airflow, grows with the squared airspeed and is at most 100.
#pragma once

#include "game/vehicle/parts/BasePart.h"

struct LinearCurve;

struct WingPart : BasePart
{
    float m_liftFactor;
    LinearCurve* m_liftCurve;

    // The longest lift force.
    static constexpr float kMaxForce = 100.0f;
    // The chord turns from the part's right axis by (tilt - kChordOffset) x kChordScale degrees.
    static constexpr float kChordOffset = 30.0f;
    static constexpr float kChordScale = 0.4f;

    void Ctor();
    // The ten points of the angle-of-attack curve.
    void Awake();
    // Adds the curve's ten points (angle of attack in degrees -> lift coefficient) to `curve`.
    static void FillLiftCurve(LinearCurve* curve);
    // The rigid body moving in the x-y plane and turning about z.
    void Start();
    void FixedUpdate();
    // Works without power unless the level checks power; then the grid neighbours' power units
    // (left, right, below, above) must add up to more than 0.
    bool IsPowered();

    // The angle of attack in degrees of airflow `a` over a wing whose right and forward axes are given.
    static float AngleOfAttack(TorvoEngine::Vector3 a, TorvoEngine::Vector3 right,
                               TorvoEngine::Vector3 forward, bool flipped);
    // The lift force for that airflow with the wing's curve and factor.
    TorvoEngine::Vector3 LiftForce(TorvoEngine::Vector3 a, TorvoEngine::Vector3 right,
                                   TorvoEngine::Vector3 forward, bool flipped);

    static void RegisterClass(rt::Image* image);
};

void RegisterWingClasses(rt::Image* image);
