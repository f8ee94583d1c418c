#pragma once
// A mixer asset: its groups and snapshots, the group its top group plays into, its suspend settings and
// its constant data. Its runtime (the kit's groups and effects, AudioMixerRuntime) is made on the first
// call that needs it, joins the audio manager's live mixers (updated each frame) and goes with the kit.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/mixer/AudioMixerConstant.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/PPtr.h"

class AudioMixerGroup;
class AudioMixerRuntime;
class AudioMixerSnapshot;
namespace FMOD
{
class ChannelGroup;
}

enum AudioMixerUpdateMode : int32_t
{
    kAudioMixerUpdateNormalTime = 0,
    kAudioMixerUpdateUnscaledTime = 1,
};

class AudioMixer : public NamedObject
{
    TORVO_DECLARE_CLASS(AudioMixer, NamedObject, 240)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    AudioMixer(MemoryLabel label, CreationRegistration mode);
    ~AudioMixer() override;

    void CleanupBeforeDestroy() override;

    // True once the runtime exists; makes it from the constant data when it does not (false when the data
    // is missing or damaged, or the kit is not running). Disabled audio makes nothing.
    bool EnsureRuntime();
    // The audio manager's kit shut-down: the runtime's kit objects go, and it leaves the live mixers.
    void ReleaseRuntime();
    AudioMixerRuntime* GetRuntime() const { return m_Runtime.get(); }

    // One frame of the runtime: the values move toward the current snapshot and reach the kit.
    void Update(float dt);
    bool UpdatesWithUnscaledTime() const { return m_UpdateMode == kAudioMixerUpdateUnscaledTime; }

    // Puts the top group under its output: the output group's channel group in its mixer, or the audio
    // manager's "FX_UseVol"; then the sources playing into this mixer connect their groups again.
    void RouteOutput();
    // The output group's mixer first, then this one.
    void RouteOutputs();
    // The channel group of the group with `guid` ("MuteGroup" while it is muted); null for an unknown GUID
    // or without a runtime.
    FMOD::ChannelGroup* GetGroupChannelGroup(const std::array<uint32_t, 4>& guid);
    // Something starts playing into the mixer: it and every mixer it outputs into resume.
    void Wake();

    // Moves to `snapshot` (one of this mixer's) over `seconds`; false for a snapshot of another mixer.
    bool TransitionToSnapshot(const AudioMixerSnapshot& snapshot, float seconds);
    // The index of `snapshot` in the snapshot list, -1 when it is not there.
    int32_t GetSnapshotIndex(const AudioMixerSnapshot& snapshot) const;
    // Moves to the blend of `snapshots` (each of this mixer's) by their weights over `seconds`: each value
    // goes to the weighted mean of the snapshots' values. False for a snapshot of another mixer, a count
    // that differs from the weights' or weights that sum to zero or less.
    bool TransitionToSnapshots(const std::vector<const AudioMixerSnapshot*>& snapshots,
                               const std::vector<float>& weights, float seconds);

    // The snapshot of that name, null when none.
    AudioMixerSnapshot* FindSnapshot(const std::string& name) const;
    // The path of the group at `index` in the constant data's group tree: the names from the master group
    // down, joined by "/".
    std::string GetGroupPath(size_t index);
    // The groups whose path is `subPath` or lies below it (a prefix of whole names; case-sensitive); every
    // group for an empty text. In the constant data's group order.
    std::vector<AudioMixerGroup*> FindMatchingGroups(const std::string& subPath);

    // Exposed parameters by name (m_ExposedParameters, in the order of the constant data's exposed
    // values). Set pins the value over the snapshots until Clear; Get answers the value the mixer has now
    // (the pinned one, else the snapshots'). Each is false for an unknown name or a mixer without runtime.
    bool SetExposedParameter(const std::string& name, float value);
    bool GetExposedParameter(const std::string& name, float& value);
    bool ClearExposedParameter(const std::string& name);

    // Serialized.
    PPtr<AudioMixerGroup> m_OutputGroup;
    PPtr<AudioMixerGroup> m_MasterGroup;
    std::vector<PPtr<AudioMixerSnapshot>> m_Snapshots;
    PPtr<AudioMixerSnapshot> m_StartSnapshot;
    float m_SuspendThreshold = -80.0f;
    bool m_EnableSuspend = true;
    int32_t m_UpdateMode = kAudioMixerUpdateNormalTime;
    std::vector<uint8_t> m_MixerConstant;
    // The names scripts know the exposed parameters by.
    std::vector<std::string> m_ExposedParameters;

private:
    bool ReadConstant();
    // The runtime for a script's call on the mixer ("Mixer is not initialized" when it cannot be made).
    bool RuntimeForCall();
    int32_t ExposedIndex(const std::string& name) const;

    MixerConstant m_Constant;
    bool m_ConstantRead = false;
    bool m_ConstantValid = false;
    std::unique_ptr<AudioMixerRuntime> m_Runtime;
    // Set while the output chain is walked: a mixer that outputs into itself stops the walk.
    bool m_Walking = false;
};

// Registers the mixer, its groups and its snapshots (before Object::InitializeAllClasses).
void RegisterAudioMixerClassCallbacks();
