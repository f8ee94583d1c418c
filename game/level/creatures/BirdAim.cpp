#include "game/level/creatures/BirdAim.h"

#include <cmath>

using TorvoEngine::Vector3;

namespace bird_aim
{
Vector3 Candidate(float angle)
{
    return Vector3{kCandidateLength * std::cos(angle), kCandidateLength * std::sin(angle), 0.0f};
}

float StraightAngle(Vector3 t)
{
    const Vector3 back = Vector3::Normalize(-t);
    return std::atan2(back.y, back.x);
}

float SimulateMiss(const LaunchModel& model, Vector3 v, Vector3 t, Vector3 u, Vector3 h)
{
    const float k = model.force, m = model.mass;
    Vector3 p = Vector3::Normalize(v) * kCandidateLength;
    Vector3 velocity{};
    const Vector3 start = -p;
    // The band pulls the bird towards the rest point until it has reached or passed it.
    for (int i = 0; i < kBandStepLimit; ++i)
    {
        const float d = Vector3::Dot(start, Vector3::Normalize(-p));
        Vector3 force = (-p) * k;
        force.y -= m * kGravity;
        velocity = velocity + force / m * kStep;
        p = p + velocity * kStep;
        u = u + h * kStep;
        t = t + u * kStep;
        if (d <= 0.0f)
            break;
    }
    float best = Vector3::SqrMagnitude(p - t);
    bool boosted = false;
    for (int i = 0; i < kFlightStepLimit; ++i)
    {
        const Vector3 force = Vector3{0.0f, -kGravity * m, 0.0f} + (-velocity) * model.drag;
        velocity = velocity + force / m * kStep;
        p = p + velocity * kStep;
        u = u + h * kStep;
        t = t + u * kStep;
        const float d2 = Vector3::SqrMagnitude(p - t);
        if (model.boostFactor > 0.0f && !boosted && d2 < 0.5f * Vector3::SqrMagnitude(t))
        {
            velocity = velocity * model.boostFactor;
            boosted = true;
        }
        // A growing distance ends the flight; so does one that is not a number (a massless bird).
        if (!(d2 <= best))
            break;
        best = d2;
    }
    return std::sqrt(best);
}

Vector3 ChooseLaunchVector(const LaunchModel& model, Vector3 t, Vector3 u, Vector3 h)
{
    const float a0 = StraightAngle(t);
    const float o = SimulateMiss(model, Candidate(a0 + kFirstProbe), t, u, h);
    const float w = SimulateMiss(model, Candidate(a0 - kFirstProbe), t, u, h);
    // The recorded best miss starts as the larger of the two probes, the vector as the better one.
    float direction, angle, bestMiss;
    Vector3 best;
    if (o < w)
    {
        direction = 1.0f;
        angle = a0 - kFirstProbe;
        bestMiss = w;
        best = Candidate(a0 + kFirstProbe);
    }
    else
    {
        direction = -1.0f;
        angle = a0;
        bestMiss = o;
        best = Candidate(a0 - kFirstProbe);
    }
    float step = kSearchStep;
    for (int i = 0; i < kSearchIterations; ++i)
    {
        const float theta = angle + step * direction;
        const Vector3 candidate = Candidate(theta);
        const float miss = SimulateMiss(model, candidate, t, u, h);
        if (miss < bestMiss)
        {
            bestMiss = miss;
            best = candidate;
            angle = theta;
            continue;
        }
        step = step / 2.0f;
        if (i < kSearchIterations - 1)
        {
            // A probe a little further on decides whether to turn round; the angle stays.
            const Vector3 probe{kCandidateLength * std::cos(angle + step * 0.1f * direction * kDegree),
                                kCandidateLength * std::sin(angle + step * direction * kDegree), 0.0f};
            if (SimulateMiss(model, probe, t, u, h) > bestMiss)
                direction = -direction;
        }
    }
    return best;
}
} // namespace bird_aim
