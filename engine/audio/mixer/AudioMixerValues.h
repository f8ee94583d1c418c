#pragma once
// A mixer's parameter values over time: the start values move toward the current snapshot (or toward
// direct targets) along the snapshot's transition curves; exposed overrides replace values; only the
// values that differ from the last applied ones count as changed.
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/audio/mixer/AudioMixerConstant.h"

enum : int32_t
{
    kMixerTransitionLinear = 0,
    kMixerTransitionSmoothStep = 1,
    kMixerTransitionSquared = 2,
    kMixerTransitionSquareRoot = 3,
    kMixerTransitionSwitchAtStart = 4,
    kMixerTransitionSwitchAtEnd = 5,
};

// The share of the way from start to target at progress t (0..1) for a transition type; any other type
// stays at the start (0).
float MixerTransitionShare(int32_t type, float t);
// 2^x by an integer exponent and a quadratic for the fraction; x is clamped at -127.
float MixerFastExp2(float x);
// The linear gain of a level in dB: 0 at or below -80 dB, else 10^(dB / 20) by the fast exponential.
float MixerDecibelsToGain(float decibels);

class MixerValues
{
public:
    // Start values from snapshot 0; nothing applied yet, so the first update changes every value.
    void Init(const MixerConstant& constant, int32_t snapshot);
    // Moves the progress by dt and recomputes the current values and their changed flags.
    void Update(const MixerConstant& constant, float dt);
    // The applied values become the current ones.
    void MarkApplied() { m_LastApplied = m_Current; }

    // A new snapshot to move to over `duration` seconds from the current values.
    void TransitionTo(int32_t snapshot, float duration);
    // Direct targets to move to linearly over `duration` seconds from the current values (a blend of
    // snapshots).
    void TransitionToTargets(const std::vector<float>& targets, float duration);
    // The pinned value of exposed parameter `exposed`, -infinity when it follows the snapshots.
    float Exposed(size_t exposed) const
    {
        return exposed < m_Exposed.size() ? m_Exposed[exposed] : -std::numeric_limits<float>::infinity();
    }
    // Exposed parameter `exposed` pinned to `value`; -infinity releases it.
    void SetExposed(size_t exposed, float value);

    const std::vector<float>& Current() const { return m_Current; }
    bool Changed(int32_t index) const { return m_Changed[size_t(index)] != 0; }
    float Progress() const { return m_Progress; }
    int32_t Snapshot() const { return m_Snapshot; }

    // Direct targets (instead of a snapshot): values move linearly from the start values to these.
    std::vector<float> m_Target;
    bool m_DirectTarget = false;

private:
    std::vector<float> m_Start;
    std::vector<float> m_Current;
    std::vector<float> m_LastApplied;
    std::vector<uint8_t> m_Changed;
    std::vector<float> m_Exposed;
    float m_Progress = 1.0f;
    float m_Duration = 0.0f;
    int32_t m_Snapshot = 0;
};
