#pragma once
// The built-in effect filters: chorus, distortion, echo, high-pass, low-pass and reverb. Each component
// owns one kit effect DSP, made on first request, whose bypass follows the component's enabled state and
// whose parameters follow the component's values. Sources and the listener collect the DSPs of the
// filters on their game object and connect them; the filter itself never places its DSP in a chain.
#include <cstdint>

#include "engine/core/math/AnimationCurve.h"
#include "engine/objects/Behaviour.h"

namespace FMOD
{
class DSP;
}
class GameObject;

class AudioFilter : public Behaviour
{
    TORVO_DECLARE_CLASS(AudioFilter, Behaviour, 181)

public:
    // The DSP type of a filter that has no kit effect.
    static constexpr int32_t kNoDSP = 0x10000;

    AudioFilter(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}
    ~AudioFilter() override;

    void CleanupBeforeDestroy() override { ReleaseDSP(); }
    void AfterLoad(int32_t awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Pushes the values into the DSP; nothing without one.
    virtual void UpdateParameters() {}

    // Makes the kit effect of `m_DSPType`, bypassed while the component is disabled; nothing while audio
    // is disabled, when it exists already, or for kNoDSP. A failed creation leaves none.
    void CreateDSP();
    FMOD::DSP* GetOrCreateDSP();
    void ReleaseDSP();
    FMOD::DSP* GetDSP() const { return m_DSP; }

protected:
    // Sets parameter `index` on the DSP (the result is not examined).
    void SetParameter(int index, float value) const;

    int32_t m_DSPType = kNoDSP;
    FMOD::DSP* m_DSP = nullptr;
};

// Releases the DSP of every built-in filter and every script filter on `gameObject`, in component order.
void ReleaseFilterDSPs(GameObject& gameObject);

class AudioChorusFilter : public AudioFilter
{
    TORVO_DECLARE_CLASS(AudioChorusFilter, AudioFilter, 166)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    AudioChorusFilter(MemoryLabel label, CreationRegistration mode);
    void CheckConsistency() override;
    void Reset() override;
    void UpdateParameters() override;

    float m_DryMix = 0.5f;
    float m_WetMix1 = 0.5f;
    float m_WetMix2 = 0.5f;
    float m_WetMix3 = 0.5f;
    float m_Delay = 40.0f;
    float m_Rate = 0.8f;
    float m_Depth = 0.03f;
};

class AudioDistortionFilter : public AudioFilter
{
    TORVO_DECLARE_CLASS(AudioDistortionFilter, AudioFilter, 170)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    AudioDistortionFilter(MemoryLabel label, CreationRegistration mode);
    void CheckConsistency() override;
    void Reset() override;
    void UpdateParameters() override;

    float m_DistortionLevel = 0.5f;
};

class AudioEchoFilter : public AudioFilter
{
    TORVO_DECLARE_CLASS(AudioEchoFilter, AudioFilter, 168)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    AudioEchoFilter(MemoryLabel label, CreationRegistration mode);
    void CheckConsistency() override;
    void Reset() override;
    void UpdateParameters() override;

    // Milliseconds from a script's float: truncated toward zero, 0 for NaN and negatives, saturating at
    // the largest uint32.
    static uint32_t DelayFromScript(float milliseconds);

    uint32_t m_Delay = 500;
    float m_DecayRatio = 0.5f;
    float m_DryMix = 1.0f;
    float m_WetMix = 1.0f;
};

class AudioHighPassFilter : public AudioFilter
{
    TORVO_DECLARE_CLASS(AudioHighPassFilter, AudioFilter, 165)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    AudioHighPassFilter(MemoryLabel label, CreationRegistration mode);
    void CheckConsistency() override;
    void Reset() override;
    void UpdateParameters() override;

    float m_CutoffFrequency = 5000.0f;
    float m_HighpassResonanceQ = 1.0f;
};

class AudioLowPassFilter : public AudioFilter
{
    TORVO_DECLARE_CLASS(AudioLowPassFilter, AudioFilter, 169)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    // The curve's value of a filter without keys: 10 + 21990 x 0.22727273, about 5007.7 Hz.
    static constexpr float kDefaultLevel = 0.22727273f;

    AudioLowPassFilter(MemoryLabel label, CreationRegistration mode);
    void AfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    // Sends the resonance only: the cutoff follows the owner's distance updates (ApplyCutoff).
    void UpdateParameters() override;

    // Hz of a normalised curve value: 10 below 0, 22000 above 1, else v x 21990 + 10.
    static float LevelToCutoff(float level);
    // Hz from the first key of the curve.
    float GetCutoffFrequency() const;
    // Replaces the curve by one key of the normalised `hz`; the DSP gets it at the next distance update.
    void SetCutoffFrequency(float hz);
    // Sends `hz` as the DSP's cutoff; nothing without a DSP.
    void ApplyCutoff(float hz) const;
    bool NeedsDistanceConversion() const { return m_NeedsConversion; }

    AnimationCurve lowpassLevelCustomCurve;
    float m_LowpassResonanceQ = 1.0f;

private:
    void DropNonFiniteKeys();

    // Set by a read of stored version 2 or older: the curve is over absolute distance.
    bool m_NeedsConversion = false;
};

class AudioReverbFilter : public AudioFilter
{
    TORVO_DECLARE_CLASS(AudioReverbFilter, AudioFilter, 164)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    // The preset that keeps the component's own values.
    static constexpr int32_t kUserPreset = 27;

    AudioReverbFilter(MemoryLabel label, CreationRegistration mode);
    void CheckConsistency() override;
    void Reset() override;
    // Applies the preset, then sends parameters 0 to 13 as stored.
    void UpdateParameters() override;

    void SetReverbPreset(int32_t preset);
    // Overwrites the twelve preset fields from the row of presets 0 to 26; the user preset and anything
    // above it change nothing.
    void ApplyPreset();

    float m_DryLevel = 0.0f;
    float m_Room = 0.0f;
    float m_RoomHF = 0.0f;
    float m_RoomRolloff = 10.0f;
    float m_DecayTime = 1.0f;
    float m_DecayHFRatio = 0.5f;
    float m_ReflectionsLevel = -10000.0f;
    float m_ReflectionsDelay = 0.0f;
    float m_ReverbLevel = 0.0f;
    float m_ReverbDelay = 0.04f;
    float m_Diffusion = 100.0f;
    float m_Density = 100.0f;
    float m_HFReference = 5000.0f;
    float m_RoomLF = 0.0f;
    float m_LFReference = 250.0f;
    int32_t m_ReverbPreset = kUserPreset;
};

// Registers the filter classes' callbacks.
void RegisterAudioFilterClassCallbacks();
