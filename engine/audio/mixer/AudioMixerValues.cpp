/*
 * Works out the mixer's parameter values for each frame and supplies the curves and the dB
 * conversion they need. A transition call freezes the current values as the start and resets the
 * progress; Update then advances the progress and recomputes every value from that fixed start.
 * Pinned exposed values are written last, so they win over the blend. The changed flags compare
 * against the last applied values, so they stay raised until MarkApplied has run and Update is
 * called again.
 */
#include "engine/audio/mixer/AudioMixerValues.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// At t = 0.25 linear gives 0.25, smooth step 0.15625, squared 0.0625 and square root 0.5.
float MixerTransitionShare(int32_t type, float t)
{
    switch (type)
    {
    case kMixerTransitionLinear:
        return t;
    case kMixerTransitionSmoothStep:
        return 3.0f * t * t - 2.0f * t * t * t;
    case kMixerTransitionSquared:
        return t * t;
    case kMixerTransitionSquareRoot:
        return std::sqrt(t);
    case kMixerTransitionSwitchAtStart:
        // Still 0 at progress 0, so the switch happens with the first step that moves the
        // progress.
        return t > 1e-9f ? 1.0f : 0.0f;
    case kMixerTransitionSwitchAtEnd:
        return t >= 1.0f ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

float MixerFastExp2(float x)
{
    // The exponent bits hold -127 to 127: a power outside them (or none, NaN) is held at the nearest end.
    x = x > -127.0f ? std::min(x, 127.0f) : -127.0f;
    const float whole = std::floor(x);
    const float f = x - whole;
    // The two coefficients add up to 1, so the factor runs from 1 to 2 and joins the next power
    // without a jump. For x = 0.5 it gives about 1.4206; the exact value is 1.4142.
    const float fraction = 1.0f + f * (0.6822701f + f * 0.31772992f);
    // The exponent goes straight into the float's exponent bits.
    const int32_t bits = (int32_t(whole) + 127) << 23;
    float scale = 0.0f;
    std::memcpy(&scale, &bits, sizeof(scale));
    return scale * fraction;
}

float MixerDecibelsToGain(float decibels)
{
    // Written as a negated test so that NaN also ends up silent.
    if (!(decibels > -80.0f))
        return 0.0f;
    // The constant approximates log2(10): -20 dB becomes 2^-3.323, about 0.1005.
    return MixerFastExp2(decibels * (3.322996f / 20.0f));
}

void MixerValues::Init(const MixerConstant& constant, int32_t snapshot)
{
    const size_t count = constant.valueCount;
    const int32_t last = int32_t(constant.snapshots.size()) - 1;
    // The inner max keeps the upper bound at 0 for a mixer with no snapshots, since clamp needs
    // low <= high.
    m_Snapshot = std::clamp(snapshot, 0, std::max(last, 0));
    m_Start = constant.snapshots.empty() ? std::vector<float>(count, 0.0f) : constant.snapshots[0].values;
    m_Current = m_Start;
    m_LastApplied.assign(count, -std::numeric_limits<float>::infinity());
    m_Changed.assign(count, 0);
    m_Exposed.assign(constant.exposedValueIndexes.size(), -std::numeric_limits<float>::infinity());
    m_Target.assign(count, 0.0f);
    m_DirectTarget = false;
    // Full progress with no duration makes the first update go straight to the chosen snapshot.
    m_Progress = 1.0f;
    m_Duration = 0.0f;
}

void MixerValues::TransitionTo(int32_t snapshot, float duration)
{
    // Starting from the current values lets a transition interrupt another one without a jump.
    m_Start = m_Current;
    m_Snapshot = snapshot;
    m_Duration = std::isfinite(duration) ? duration : 0.0f;
    m_Progress = 0.0f;
}

void MixerValues::TransitionToTargets(const std::vector<float>& targets, float duration)
{
    m_Start = m_Current;
    m_Target = targets;
    // Keeps one target per value, since Update reads both arrays by the same index; missing
    // targets become 0.
    m_Target.resize(m_Current.size(), 0.0f);
    m_DirectTarget = true;
    m_Duration = std::isfinite(duration) ? duration : 0.0f;
    m_Progress = 0.0f;
}

void MixerValues::SetExposed(size_t exposed, float value)
{
    if (exposed < m_Exposed.size())
        m_Exposed[exposed] = value;
}

void MixerValues::Update(const MixerConstant& constant, float dt)
{
    // A zero duration completes at once and is never divided by.
    m_Progress = m_Duration <= 0.0f ? 1.0f : std::min(1.0f, m_Progress + dt / m_Duration);
    const float t = m_Progress;
    // Equal ends return early because two equal infinities would subtract to NaN.
    auto move = [](float from, float to, float share) { return from == to ? from : from + (to - from) * share; };
    if (m_DirectTarget)
    {
        for (size_t i = 0; i < m_Current.size(); ++i)
            m_Current[i] = move(m_Start[i], m_Target[i], t);
    }
    else if (m_Snapshot >= 0 && size_t(m_Snapshot) < constant.snapshots.size())
    {
        const MixerSnapshotRecord& snapshot = constant.snapshots[size_t(m_Snapshot)];
        const float share = MixerTransitionShare(snapshot.transitionType, t);
        for (size_t i = 0; i < m_Current.size(); ++i)
            m_Current[i] = move(m_Start[i], snapshot.values[i], share);
        // Overridden values are recomputed from the start value, so the snapshot's default curve
        // leaves no trace in them.
        for (const auto& [index, type] : snapshot.overrides)
        {
            const size_t i = size_t(index);
            m_Current[i] = move(m_Start[i], snapshot.values[i], MixerTransitionShare(type, t));
        }
    }
    for (size_t x = 0; x < m_Exposed.size(); ++x)
    {
        if (m_Exposed[x] != -std::numeric_limits<float>::infinity())
            m_Current[size_t(constant.exposedValueIndexes[x])] = m_Exposed[x];
    }
    for (size_t i = 0; i < m_Current.size(); ++i)
        m_Changed[i] = m_Current[i] != m_LastApplied[i] ? 1 : 0;
}
