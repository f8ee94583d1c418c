// The bird's launch aim: a candidate pull-back vector is judged by simulating the whole launch in
// fixed steps (the band pulling the bird through the pouch rest point, then free flight under gravity
// and drag) while the target moves on with its velocity and acceleration; the measure is the closest
// approach. The search turns the pull-back angle in shrinking steps towards the smallest miss.
// Positions are relative to the pouch rest point. Plain float arithmetic, nothing allocated.
#pragma once

#include "engine/scripting/api/math/Vector3.h"

namespace bird_aim
{
// What the simulation takes from the bird: the band force constant, its body's mass and drag, and
// the boost factor (0 or less: no boost).
struct LaunchModel
{
    float force;
    float mass;
    float drag;
    float boostFactor;
};

// The pull-back distance of a candidate, the simulation step and gravity.
inline constexpr float kCandidateLength = 3.2f;
inline constexpr float kStep = 0.02f;
inline constexpr float kGravity = 9.81f;
// The band phase ends after this many steps at the latest.
inline constexpr int kBandStepLimit = 1000;
// The flight phase ends when the distance to the target grows; a flight that keeps its distance
// (a target falling along with the bird) ends after this many steps, 200 simulated seconds.
inline constexpr int kFlightStepLimit = 10000;
// The first two probes lie 2.5 degrees either side of the straight line; the search step starts at
// 10 degrees and halves on every step that finds nothing better; six steps.
inline constexpr float kFirstProbe = 0.04363323f;
inline constexpr float kSearchStep = 0.17453292f;
inline constexpr int kSearchIterations = 6;
inline constexpr float kDegree = 3.14159265f / 180.0f;

// The candidate pulled back along the angle: 3.2 (cos a, sin a, 0).
TorvoEngine::Vector3 Candidate(float angle);
// The closest distance between the simulated bird launched from pull-back v and the simulated
// target at t with velocity u and half acceleration h.
float SimulateMiss(const LaunchModel& model, TorvoEngine::Vector3 v, TorvoEngine::Vector3 t,
                   TorvoEngine::Vector3 u, TorvoEngine::Vector3 h);
// The best pull-back vector the search finds (up to 13 simulations).
TorvoEngine::Vector3 ChooseLaunchVector(const LaunchModel& model, TorvoEngine::Vector3 t,
                                        TorvoEngine::Vector3 u, TorvoEngine::Vector3 h);
// The angle that points from the target back through the rest point.
float StraightAngle(TorvoEngine::Vector3 t);
} // namespace bird_aim
