/*
 * Steps a damped spring towards a target in script arithmetic, and passes the power-of-two, noise
 * and random functions to internal calls. The short damping form fills in no speed limit and the
 * frame's delta time, then runs the full form. Between calls the spring's only memory is the
 * velocity the caller holds. Struct results come back through the address of a local.
 */
#include "engine/scripting/api/math/Mathf.h"

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Random.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

float Mathf::SmoothDamp(float current, float target, float* currentVelocity, float smoothTime)
{
    return SmoothDamp(current, target, currentVelocity, smoothTime, Infinity, Time::get_deltaTime());
}

// The pointer must be valid: velocity is read, then overwritten, so pass the same variable each
// step.
float Mathf::SmoothDamp(float current, float target, float* currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime)
{
    // Keeps omega finite for a zero or negative time: at most 2 / 0.0001 = 20000.
    smoothTime = Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float e = DampingFactor(x);
    float change = current - target;
    const float goal = target;
    // With smoothTime 0.5 and maxSpeed 4 this is 2: from 10 towards 0, change drops from 10 to 2
    // and the spring aims at 8, while goal stays 0 for the overshoot test. An infinite maxSpeed
    // never clamps.
    const float maxChange = smoothTime * maxSpeed;
    if (change < -maxChange)
        change = -maxChange;
    else if (change > maxChange)
        change = maxChange;
    target = current - change;
    const float temp = (*currentVelocity + omega * change) * deltaTime;
    float output = target + (change + temp) * e;
    // Both directions: moving up and ending above the goal, or moving down (or starting there) and
    // ending at or below it.
    if ((goal - current > 0.0f) == (output > goal))
    {
        output = goal;
        *currentVelocity = (output - goal) / deltaTime;
    }
    else
    {
        *currentVelocity = (*currentVelocity - omega * temp) * e;
    }
    return output;
}

int32_t Mathf::ClosestPowerOfTwo(int32_t value)
{
    return Call<Id::Mathf_ClosestPowerOfTwo>(value);
}

int32_t Mathf::NextPowerOfTwo(int32_t value)
{
    return Call<Id::Mathf_NextPowerOfTwo>(value);
}

float Mathf::PerlinNoise(float x, float y)
{
    return Call<Id::Mathf_PerlinNoise>(x, y);
}

// --- Random --------------------------------------------------------------------------------------------

void Random::set_seed(int32_t seed)
{
    Call<Id::Random_set_seed>(seed);
}

void Random::InitState(int32_t seed)
{
    Call<Id::Random_InitState>(seed);
}

Random::State Random::get_state()
{
    State out{};
    Call<Id::Random_INTERNAL_get_state>(&out);
    return out;
}

void Random::set_state(State value)
{
    Call<Id::Random_INTERNAL_set_state>(&value);
}

float Random::Range(float min, float max)
{
    return Call<Id::Random_Range>(min, max);
}

// Chosen when both arguments are integers; mixing int and float is ambiguous and won't compile.
int32_t Random::Range(int32_t min, int32_t max)
{
    return RandomRangeInt(min, max);
}

int32_t Random::RandomRangeInt(int32_t min, int32_t max)
{
    return Call<Id::Random_RandomRangeInt>(min, max);
}

float Random::get_value()
{
    return Call<Id::Random_get_value>();
}

Vector2 Random::get_pointInUnitCircle()
{
    Vector2 out{};
    Call<Id::Random_GetRandomUnitCircle>(&out);
    return out;
}
} // namespace TorvoEngine
