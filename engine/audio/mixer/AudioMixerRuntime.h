#pragma once
// A mixer's kit objects, made from its constant data: one channel group per mixer group (arranged as
// the group tree under a muted parking group until it is routed), the effect units of every group (kit
// effects by type, plugin effects by name and the mixer's own duck volume, send, receive, embedded fader
// and VU fader), the side-chain buffers between sends and receivers, and a parallel dry path around
// every effect with a wet level. Each frame the values move toward the current snapshot and every
// changed one reaches the kit; solo, mute and bypass are applied; the mixer's processing is suspended
// after it has been silent and resumed when something plays into it.
//
// The mixer asset (AudioMixer) owns it and hands it the constant data, the start snapshot, the suspend
// settings and the group to route its top group into.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/mixer/AudioMixerConstant.h"
#include "engine/audio/mixer/AudioMixerEffects.h"
#include "engine/audio/mixer/AudioMixerValues.h"
#include "platform/audiokit/AudioKit.h"

class AudioMixerRuntime
{
public:
    struct Effect
    {
        FMOD::DSP* dsp = nullptr;
        FMOD::DSPConnection* wet = nullptr;
        FMOD::DSPConnection* dry = nullptr;
        // Linear; read by a send's process on the mixer thread as its level.
        std::atomic<float> wetLevel{0.0f};
        float sendLevel = 0.0f; // the mixer thread's ramp of a send
        float* sideChain = nullptr;
        std::unique_ptr<MixerDuckState> duck;
    };

    // The runtime of `constant` on `system`, or null when the kit cannot give it its groups. Kit errors
    // are printed and the work goes on.
    static std::unique_ptr<AudioMixerRuntime> Create(const MixerConstant& constant, FMOD::System* system,
                                                     int32_t startSnapshot, bool enableSuspend);
    // Releases every effect unit, VU fader, group and the parking group, then runs the kit's update.
    ~AudioMixerRuntime();

    // One frame: threshold = 10^(suspend dB / 10) with suspending enabled, else 0.
    void Update(float dt, float suspendThresholdDecibels, bool enableSuspend);
    void UpdateValues(float dt, float threshold);
    // Muted groups: with any solo, those neither soloed nor below a soloed group; else those muted or
    // below a muted group. Routing follows (RouteOutput).
    void ApplyMuteSolo();
    void ApplyEffectBypass();
    // Puts group 0 under `target` (the audio manager's "FX_UseVol" or another mixer's group).
    void RouteOutput(FMOD::ChannelGroup* target);
    // The channel group sources of group `guid` play into: "MuteGroup" while it is muted; null for a
    // GUID the mixer does not have.
    FMOD::ChannelGroup* GetGroupChannelGroup(const std::array<uint32_t, 4>& guid) const;
    void Resume();
    void Suspend();
    // Something plays in group 0 or in a group below it.
    bool IsPlaying() const;

    MixerValues& Values() { return m_Values; }
    FMOD::ChannelGroup* GroupChannelGroup(size_t group) const { return m_Groups[group]; }
    FMOD::ChannelGroup* MuteGroup() const { return m_MuteGroup; }
    bool GroupMuted(size_t group) const { return m_Muted[group] != 0; }
    const Effect& EffectAt(size_t effect) const { return *m_Effects[effect]; }
    const MixerFaderState& VUState(size_t group) const { return *m_VU[group]; }
    const MixerFaderState& FaderState(size_t group) const { return *m_Faders[group]; }

private:
    AudioMixerRuntime() = default;
    bool ShouldBypass(size_t effect) const;

    MixerConstant m_Constant;
    FMOD::System* m_System = nullptr;
    float m_SampleRate = 48000.0f;
    std::vector<FMOD::ChannelGroup*> m_Groups;
    std::vector<FMOD::DSP*> m_VUDSPs;
    std::vector<std::unique_ptr<MixerFaderState>> m_Faders; // embedded fader state of each group
    std::vector<std::unique_ptr<MixerFaderState>> m_VU;
    std::vector<std::unique_ptr<Effect>> m_Effects;
    std::vector<std::vector<float>> m_SideChains;
    std::vector<uint8_t> m_Muted;
    FMOD::ChannelGroup* m_MuteGroup = nullptr;
    MixerValues m_Values;
};
