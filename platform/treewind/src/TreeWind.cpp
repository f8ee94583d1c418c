/*
 * Simulates a tree's sway as a set of damped springs driven by one shared wind value, and turns
 * their state into shader vectors. The constructor seeds a random generator that sets the springs'
 * starting phases and later times and sizes the gusts, so the order of the draws is part of the
 * result. Advance cuts the elapsed time into short steps, and Step updates the gust before the
 * springs that depend on it. SetDirectionAndStrength only stores what later steps read, and
 * GetShaderValues reads the state without changing it.
 */
#include "platform/treewind/TreeWind.h"

#include <cmath>

namespace treewind
{
// The position in this list ties a name to a row of GetShaderValues: entry 8,
// "_ST_WindLeaf1Ripple", names the vector written by set(8, ...). Reorder both together.
const char* const kWindVectorNames[kWindVectorCount] = {
    "_ST_WindVector",      "_ST_WindGlobal",       "_ST_WindBranch",           "_ST_WindBranchTwitch",
    "_ST_WindBranchWhip",  "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences",
    "_ST_WindLeaf1Ripple", "_ST_WindLeaf1Tumble",  "_ST_WindLeaf1Twitch",      "_ST_WindLeaf2Ripple",
    "_ST_WindLeaf2Tumble", "_ST_WindLeaf2Twitch",  "_ST_WindFrondRipple",      "_ST_WindAnimation"};
const char* const kWindEnabledName = "_WindEnabled";

namespace
{
// The bound on a gust as a fraction of the strength: at strength 2 the wind stays below 3.2.
constexpr float kMaxGust = 0.6f;
} // namespace

// Xorshift maps a zero state to zero for good, so seed 0 is replaced by a nonzero constant.
TreeWindObject::TreeWindObject(uint32_t seed) : m_Random(seed != 0 ? seed : 0x9E3779B9u)
{
    // Stiffer, lighter parts swing faster: the trunk slowly, the leaves quickly.
    const struct
    {
        // Each damping lies below 2 * sqrt(stiffness), 2.5 against 4 for the trunk, so the parts
        // overshoot and swing before they settle.
        float stiffness, damping, response, rate;
    } parts[kPartCount] = {
        {4.0f, 2.5f, 0.08f, 0.6f},  // trunk
        {12.0f, 4.0f, 0.25f, 1.5f}, // branches
        {40.0f, 7.0f, 0.6f, 4.0f},  // leaf group 1
        {55.0f, 8.0f, 0.5f, 5.0f},  // leaf group 2
        {30.0f, 5.0f, 0.4f, 3.0f},  // fronds
    };
    // Rows are matched to parts by index, so the table has to follow the order of the Part enum.
    // Each part also takes one draw here, so adding or moving a part changes the values a seed
    // gives.
    for (int i = 0; i < kPartCount; ++i)
    {
        m_Parts[i].stiffness = parts[i].stiffness;
        m_Parts[i].damping = parts[i].damping;
        m_Parts[i].response = parts[i].response;
        m_Parts[i].rate = parts[i].rate;
        m_Parts[i].phase = NextRandom() * 6.2831855f;
    }
    m_GustLeft = 0.5f + 2.0f * NextRandom();
}

float TreeWindObject::NextRandom()
{
    // xorshift32
    uint32_t x = m_Random;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    m_Random = x;
    // The upper 24 bits fit a float exactly, so the result runs from 0 to just below 1.
    return static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
}

void TreeWindObject::SetDirectionAndStrength(const float direction[3], float strength)
{
    // Written as a negation so that a NaN strength also counts as no wind.
    if (!(strength > 0.0f))
    {
        m_Strength = 0.0f;
        return;
    }
    const float length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    // A zero vector cannot be normalised; the old direction then stays while the new strength is
    // still taken.
    if (length > 0.0f)
    {
        for (int i = 0; i < 3; ++i)
            m_Direction[i] = direction[i] / length;
    }
    m_Strength = strength;
}

void TreeWindObject::Step(float dt, bool windEnabled)
{
    // Gusts come and go at random intervals; each eases in over its course.
    m_GustLeft -= dt;
    if (m_GustLeft <= 0.0f)
    {
        // The product of two draws favours weak gusts: the average target is 0.6 * 0.25 = 0.15.
        m_GustTarget = kMaxGust * NextRandom() * NextRandom();
        m_GustLeft = 0.5f + 3.0f * NextRandom();
    }
    // A full step of 1/60 s closes 2.5 % of the gap to the target.
    m_Gust += (m_GustTarget - m_Gust) * std::fmin(1.0f, dt * 1.5f);
    // Gusts run on and use up draws even with the wind disabled; only their effect on the springs
    // is cut.
    const float wind = windEnabled ? m_Strength * (1.0f + m_Gust) : 0.0f;
    for (Oscillator& part : m_Parts)
    {
        const float target = part.response * wind;
        const float acceleration = -part.stiffness * (part.position - target) - part.damping * part.velocity;
        // Velocity is updated first and the position then uses the new value. Using the old
        // velocity instead would feed energy into the springs. At rest a part sits at response *
        // wind: 0.16 for the trunk at wind 2.
        part.velocity += acceleration * dt;
        part.position += part.velocity * dt;
        // The 0.25 keeps the phase moving slowly in still air.
        part.phase += dt * part.rate * (0.25f + wind);
        // The limit is 1000 full turns. Taking off whole turns keeps the float precise without a
        // visible jump, also for the halved leaf phases, which lose 500 turns.
        if (part.phase > 6283.1855f)
            part.phase -= 6283.1855f;
    }
}

void TreeWindObject::Advance(double time, bool windEnabled)
{
    m_Enabled = windEnabled;
    if (!(time > m_Time))
    {
        m_Time = time;
        return;
    }
    // Whole fixed steps, then the remainder, so the same times give the same states.
    double left = time - m_Time;
    // The tolerance keeps a rounding leftover from becoming an extra step. An advance of 0.04 s
    // runs two full steps and one of about 0.0067 s, so splitting the same span differently gives
    // slightly different states.
    while (left > 1e-9)
    {
        const double dt = left < kStep ? left : kStep;
        Step(static_cast<float>(dt), windEnabled);
        left -= dt;
    }
    m_Time = time;
}

void TreeWindObject::GetShaderValues(float v[kWindVectorCount][4], float& windEnabled) const
{
    const Oscillator& trunk = m_Parts[kTrunk];
    const Oscillator& branch = m_Parts[kBranch];
    const Oscillator& leaf1 = m_Parts[kLeaf1];
    const Oscillator& leaf2 = m_Parts[kLeaf2];
    const Oscillator& frond = m_Parts[kFrond];
    // The set strength without gusts. It keeps its value while the wind is disabled, so
    // windEnabled is what tells the shader.
    const float s = m_Strength;
    auto set = [&](int i, float x, float y, float z, float w)
    {
        v[i][0] = x;
        v[i][1] = y;
        v[i][2] = z;
        v[i][3] = w;
    };
    set(0, m_Direction[0], m_Direction[1], m_Direction[2], s);
    set(1, trunk.phase, trunk.position, 0.1f, 1.0f + m_Gust);
    set(2, branch.phase, branch.position, 0.5f + 0.5f * s, 0.0f);
    set(3, branch.velocity, 0.5f * m_Gust, 0.0f, 0.0f);
    set(4, 0.3f * branch.position, 0.0f, 0.0f, 0.0f);
    set(5, m_Direction[0], m_Direction[1], m_Direction[2], branch.position);
    set(6, 0.1f + 0.2f * s, 0.15f + 0.1f * s, 0.0f, 0.0f);
    set(7, 0.4f * m_Gust, 0.2f * trunk.velocity, 0.0f, 0.0f);
    set(8, leaf1.phase, leaf1.position, 0.0f, 0.0f);
    set(9, leaf1.phase * 0.5f, 0.8f * leaf1.position, 0.0f, 0.0f);
    set(10, leaf1.velocity, 0.0f, 0.0f, 0.0f);
    set(11, leaf2.phase, leaf2.position, 0.0f, 0.0f);
    set(12, leaf2.phase * 0.5f, 0.8f * leaf2.position, 0.0f, 0.0f);
    set(13, leaf2.velocity, 0.0f, 0.0f, 0.0f);
    set(14, frond.phase, frond.position, 0.0f, 0.0f);
    set(15, 1.0f, 1.0f, static_cast<float>(m_Time), 0.0f);
    windEnabled = m_Enabled ? 1.0f : 0.0f;
}
} // namespace treewind
