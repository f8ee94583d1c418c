/*
 * Connects mixer assets to the running audio kit: a mixer's constant data is parsed once, its
 * runtime is built on demand, and updates, routing, snapshot moves and exposed parameters are
 * passed on to it. EnsureRuntime does the building and ReleaseRuntime undoes it, while the parsed
 * data stays for a later rebuild. Groups and snapshots point back to their mixer and are matched
 * to the parsed records by GUID or by list index. Where a runtime that cannot be made is reported,
 * a running manager is checked for first, so disabled audio logs nothing.
 */
#include "engine/audio/mixer/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/audio/AudioManager.h"
#include "engine/audio/mixer/AudioMixerGroup.h"
#include "engine/audio/mixer/AudioMixerRuntime.h"
#include "engine/audio/mixer/AudioMixerSnapshot.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"

TORVO_IMPLEMENT_CLASS(AudioMixer, "AudioMixer")
TORVO_IMPLEMENT_CLASS(AudioMixerGroup, "AudioMixerGroup")
TORVO_IMPLEMENT_CLASS(AudioMixerSnapshot, "AudioMixerSnapshot")

namespace
{
// The manager that runs the kit, unless audio is off.
AudioManager* RunningManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return nullptr;
    return manager;
}

void ReportNotInitialized(const AudioMixer& mixer)
{
    ReportLogEntry("Mixer is not initialized", __LINE__, kLogModeError, mixer.GetInstanceID());
}
} // namespace

AudioMixer::AudioMixer(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode) {}

AudioMixer::~AudioMixer()
{
    // Does nothing when CleanupBeforeDestroy has already run, since ReleaseRuntime returns at once
    // without a runtime.
    ReleaseRuntime();
}

void AudioMixer::CleanupBeforeDestroy()
{
    ReleaseRuntime();
    Super::CleanupBeforeDestroy();
}

bool AudioMixer::ReadConstant()
{
    // The first result stands for the object's life, failure included, so damaged data is reported
    // once and not on each frame's Update. Empty data fails without a log entry here.
    if (m_ConstantRead)
        return m_ConstantValid;
    m_ConstantRead = true;
    if (m_MixerConstant.empty())
        return m_ConstantValid = false;
    std::string error;
    m_ConstantValid = MixerConstant::Read(m_MixerConstant.data(), m_MixerConstant.size(), m_Constant, error);
    if (!m_ConstantValid)
        ReportLogEntry(Format("The audio mixer %s has damaged data: %s", GetName(), error.c_str()), __LINE__,
                       kLogModeError, GetInstanceID());
    return m_ConstantValid;
}

int32_t AudioMixer::GetSnapshotIndex(const AudioMixerSnapshot& snapshot) const
{
    // Compares instance IDs, not pointers. A snapshot listed twice gives its first index.
    for (size_t i = 0; i < m_Snapshots.size(); ++i)
        if (m_Snapshots[i].GetInstanceID() == snapshot.GetInstanceID())
            return static_cast<int32_t>(i);
    return -1;
}

bool AudioMixer::EnsureRuntime()
{
    // Checked before the existing runtime, so the answer is false while audio is disabled even if
    // a runtime is still held.
    AudioManager* manager = RunningManager();
    if (manager == nullptr)
        return false;
    if (m_Runtime != nullptr)
        return true;
    if (manager->GetFMODSystem() == nullptr || !ReadConstant())
        return false;
    const AudioMixerSnapshot* start = m_StartSnapshot;
    // A start snapshot that is unset, or is not in the list (-1), falls back to snapshot 0.
    const int32_t startIndex = start != nullptr ? std::max(GetSnapshotIndex(*start), 0) : 0;
    m_Runtime = AudioMixerRuntime::Create(m_Constant, manager->GetFMODSystem(), startIndex, m_EnableSuspend);
    if (m_Runtime == nullptr)
        return false;
    // m_Runtime has to be set before the routing below: RouteOutput calls EnsureRuntime again, and
    // only the early return for an existing runtime keeps that from building a second one.
    manager->AddMixer(this);
    m_Runtime->ApplyMuteSolo();
    RouteOutputs();
    m_Runtime->ApplyEffectBypass();
    return true;
}

void AudioMixer::ReleaseRuntime()
{
    if (m_Runtime == nullptr)
        return;
    m_Runtime.reset();
    // Asks for the manager directly and not through RunningManager, so the mixer also leaves the
    // live list when audio has been disabled in the meantime.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveMixer(this);
}

void AudioMixer::Update(float dt)
{
    // Separates the two reasons for having no runtime: without running audio the frame is skipped
    // quietly, while a runtime that cannot be made with audio running is an error.
    if (RunningManager() == nullptr)
        return;
    if (!EnsureRuntime())
    {
        ReportNotInitialized(*this);
        return;
    }
    m_Runtime->Update(dt, m_SuspendThreshold, m_EnableSuspend);
}

void AudioMixer::RouteOutput()
{
    AudioManager* manager = RunningManager();
    if (manager == nullptr)
        return;
    if (!EnsureRuntime())
    {
        ReportNotInitialized(*this);
        return;
    }
    // The default target, kept when there is no output group or when that group cannot be
    // resolved.
    FMOD::ChannelGroup* target = manager->GetChannelGroup_FX_UseVolume();
    if (AudioMixerGroup* output = m_OutputGroup)
    {
        AudioMixer* outputMixer = output->GetAudioMixer();
        // An output group in this same mixer is refused, as the top group would then play into its
        // own tree. The lookup may build the other mixer's runtime; it gives null if that fails,
        // and the error below is logged.
        FMOD::ChannelGroup* group = outputMixer != nullptr && outputMixer != this
                                        ? outputMixer->GetGroupChannelGroup(output->m_GroupID.words)
                                        : nullptr;
        if (group != nullptr)
            target = group;
        else
            ReportLogEntry(
                Format("Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.",
                       GetName()),
                __LINE__, kLogModeError, GetInstanceID());
    }
    m_Runtime->RouteOutput(target);
    manager->ReapplySourceOutputs(*this);
}

void AudioMixer::RouteOutputs()
{
    // Building a runtime calls this method, and routing may build the output mixer's runtime, so a
    // ring of mixers leads back here. The flag ends the recursion at the mixer already being
    // routed.
    if (m_Walking)
        return;
    m_Walking = true;
    // Goes one step up only, with RouteOutput and not RouteOutputs. Mixers further up are routed
    // when the output mixer's own runtime is built during that call. It comes first so that the
    // output's channel group is in place before this mixer attaches to it.
    if (AudioMixerGroup* output = m_OutputGroup)
        if (AudioMixer* outputMixer = output->GetAudioMixer(); outputMixer != nullptr && outputMixer != this)
            outputMixer->RouteOutput();
    RouteOutput();
    m_Walking = false;
}

FMOD::ChannelGroup* AudioMixer::GetGroupChannelGroup(const std::array<uint32_t, 4>& guid)
{
    // Another mixer's RouteOutput calls this, so merely being someone's output is enough to bring
    // a mixer's runtime to life.
    if (!EnsureRuntime())
        return nullptr;
    return m_Runtime->GetGroupChannelGroup(guid);
}

void AudioMixer::Wake()
{
    // Up the chain of outputs; a chain that comes back to a mixer on it stops there.
    std::vector<AudioMixer*> chain;
    // If A outputs into B and B into A, the chain grows to A, B; the next step finds A in it and
    // stops, so each mixer is resumed once.
    for (AudioMixer* mixer = this;
         mixer != nullptr && std::find(chain.begin(), chain.end(), mixer) == chain.end();)
    {
        chain.push_back(mixer);
        // A mixer whose runtime cannot be made is passed over, but the walk goes on to its output.
        if (mixer->EnsureRuntime())
            mixer->m_Runtime->Resume();
        AudioMixerGroup* output = mixer->m_OutputGroup;
        mixer = output != nullptr ? output->GetAudioMixer() : nullptr;
    }
}

bool AudioMixer::TransitionToSnapshot(const AudioMixerSnapshot& snapshot, float seconds)
{
    // Looked up before the runtime is touched, so a foreign snapshot neither builds a runtime nor
    // logs an error.
    const int32_t index = GetSnapshotIndex(snapshot);
    if (index < 0 || RunningManager() == nullptr)
        return false;
    if (!EnsureRuntime())
    {
        ReportNotInitialized(*this);
        return false;
    }
    // A snapshot ends a blend the mixer was moving to.
    m_Runtime->Values().m_DirectTarget = false;
    m_Runtime->Values().TransitionTo(index, seconds);
    return true;
}

bool AudioMixer::RuntimeForCall()
{
    // Tells silent failure from reported failure for the script-facing calls: disabled audio just
    // gives false, and only a runtime that cannot be made is logged.
    if (RunningManager() == nullptr)
        return false;
    if (EnsureRuntime())
        return true;
    ReportNotInitialized(*this);
    return false;
}

bool AudioMixer::TransitionToSnapshots(const std::vector<const AudioMixerSnapshot*>& snapshots,
                                       const std::vector<float>& weights, float seconds)
{
    if (snapshots.size() != weights.size() || snapshots.empty())
        return false;
    std::vector<int32_t> indexes;
    float total = 0.0f;
    for (size_t i = 0; i < snapshots.size(); ++i)
    {
        // A null snapshot, one from another mixer or a weight that is NaN or infinite refuses the
        // whole call; nothing has been changed by then.
        const int32_t index = snapshots[i] != nullptr ? GetSnapshotIndex(*snapshots[i]) : -1;
        if (index < 0 || !std::isfinite(weights[i]))
            return false;
        indexes.push_back(index);
        // Negative weights count as zero, here and in the share below, so weights 2 and -1 give a
        // total of 2 and shares of 1 and 0.
        total += std::max(weights[i], 0.0f);
    }
    if (!(total > 0.0f) || !RuntimeForCall())
        return false;
    // Filled by now, because RuntimeForCall succeeds only after ReadConstant has parsed the data.
    const MixerConstant& constant = m_Constant;
    std::vector<float> targets(constant.valueCount, 0.0f);
    for (size_t i = 0; i < indexes.size(); ++i)
    {
        // The index comes from the asset's snapshot list, which can be longer than the list in the
        // constant data.
        if (size_t(indexes[i]) >= constant.snapshots.size())
            return false;
        const std::vector<float>& values = constant.snapshots[size_t(indexes[i])].values;
        // Shares add up to one. With weights 1 and 3 they are 0.25 and 0.75, so a value of -80 in
        // the first snapshot and 0 in the second gets the target -20.
        const float share = std::max(weights[i], 0.0f) / total;
        for (size_t v = 0; v < targets.size() && v < values.size(); ++v)
            targets[v] += values[v] * share;
    }
    m_Runtime->Values().TransitionToTargets(targets, seconds);
    return true;
}

AudioMixerSnapshot* AudioMixer::FindSnapshot(const std::string& name) const
{
    for (const PPtr<AudioMixerSnapshot>& reference : m_Snapshots)
    {
        AudioMixerSnapshot* snapshot = reference;
        // References that resolve to nothing are skipped. The match is exact, and the first of
        // several equal names wins.
        if (snapshot != nullptr && name == snapshot->GetName())
            return snapshot;
    }
    return nullptr;
}

std::string AudioMixer::GetGroupPath(size_t index)
{
    // Needs only the parsed data, not a runtime, so paths are available with audio disabled.
    // Unreadable data or an index past the groups gives an empty path.
    if (!ReadConstant() || index >= m_Constant.groups.size())
        return std::string();
    std::string path;
    // The parents' chain is bounded by the group count, so a damaged tree cannot loop.
    for (size_t steps = 0; index < m_Constant.groups.size() && steps <= m_Constant.groups.size(); ++steps)
    {
        const std::string& name = index < m_Constant.groupNames.size() ? m_Constant.groupNames[index] : "";
        // Built from the leaf upward: for Drums under Music under Master the path is "Drums", then
        // "Music/Drums", then "Master/Music/Drums".
        path = path.empty() ? name : name + "/" + path;
        const int32_t parent = m_Constant.groups[index].parent;
        // Group 0 keeps the parent -1, which ends the walk after its name has been added.
        if (parent < 0)
            break;
        index = size_t(parent);
    }
    return path;
}

std::vector<AudioMixerGroup*> AudioMixer::FindMatchingGroups(const std::string& subPath)
{
    std::vector<AudioMixerGroup*> found;
    if (!ReadConstant())
        return found;
    dynamic_array<int32_t, alignof(int32_t)> ids;
    // Collected once for all groups; the loop below then matches each parsed group against this
    // list.
    Object::FindObjectIdsOfType(AudioMixerGroup::kClassID, ids, false);
    for (size_t g = 0; g < m_Constant.groups.size() && g < m_Constant.groupGUIDs.size(); ++g)
    {
        const std::string path = GetGroupPath(g);
        // The character after the prefix must be "/", so "Master/Mus" does not match
        // "Master/Music" while "Master/Music" matches "Master/Music/Drums". Paths start at the
        // master group, so "Music" alone does not find "Master/Music".
        const bool matches = subPath.empty() || path == subPath ||
                             (path.size() > subPath.size() && path.compare(0, subPath.size(), subPath) == 0 &&
                              path[subPath.size()] == '/');
        if (!matches)
            continue;
        for (int32_t id : ids)
        {
            auto* group = dynamic_instanceID_cast<AudioMixerGroup>(Object::IDToPointer(id));
            // The parsed data holds GUIDs and no object references, so a group object is
            // recognised by its mixer's ID together with its GUID. A parsed group without such an
            // object is left out of the result.
            if (group != nullptr && group->m_AudioMixer.GetInstanceID() == GetInstanceID() &&
                group->m_GroupID.words == m_Constant.groupGUIDs[g])
            {
                found.push_back(group);
                break;
            }
        }
    }
    return found;
}

int32_t AudioMixer::ExposedIndex(const std::string& name) const
{
    // The position in the name list is also the position in exposedValueIndexes, so the two lists
    // must keep the same order.
    for (size_t i = 0; i < m_ExposedParameters.size(); ++i)
        if (m_ExposedParameters[i] == name)
            return static_cast<int32_t>(i);
    return -1;
}

bool AudioMixer::SetExposedParameter(const std::string& name, float value)
{
    const int32_t index = ExposedIndex(name);
    // The order matters: an unknown name returns before any runtime is built, and the size is
    // compared last because m_Constant is empty until RuntimeForCall has had it read.
    if (index < 0 || !RuntimeForCall() || size_t(index) >= m_Constant.exposedValueIndexes.size())
        return false;
    m_Runtime->Values().SetExposed(size_t(index), value);
    return true;
}

bool AudioMixer::GetExposedParameter(const std::string& name, float& value)
{
    const int32_t index = ExposedIndex(name);
    if (index < 0 || !RuntimeForCall() || size_t(index) >= m_Constant.exposedValueIndexes.size())
        return false;
    const MixerValues& values = m_Runtime->Values();
    const float pinned = values.Exposed(size_t(index));
    const int32_t valueIndex = m_Constant.exposedValueIndexes[size_t(index)];
    // Minus infinity stands for "not pinned"; the answer then comes from the values as they are
    // now, part-way through a transition too.
    if (pinned != -std::numeric_limits<float>::infinity())
        value = pinned;
    else if (valueIndex >= 0 && size_t(valueIndex) < values.Current().size())
        value = values.Current()[size_t(valueIndex)];
    else
        return false;
    return true;
}

bool AudioMixer::ClearExposedParameter(const std::string& name)
{
    // Writes the marker that GetExposedParameter takes as "not pinned". It fails in the same cases
    // as SetExposedParameter.
    return SetExposedParameter(name, -std::numeric_limits<float>::infinity());
}

template <class TransferFunction> void AudioMixer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_OutputGroup, "m_OutputGroup");
    transfer.Transfer(m_MasterGroup, "m_MasterGroup");
    transfer.Transfer(m_Snapshots, "m_Snapshots");
    transfer.Transfer(m_StartSnapshot, "m_StartSnapshot");
    transfer.Transfer(m_SuspendThreshold, "m_SuspendThreshold");
    transfer.Transfer(m_EnableSuspend, "m_EnableSuspend");
    // Comes after a single bool, and the second Align after a byte array of any length; either
    // could leave the next field off its boundary. Moving a field or an Align changes the layout
    // of the data.
    transfer.Align();
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_MixerConstant, "m_MixerConstant");
    transfer.Align();
    transfer.Transfer(m_ExposedParameters, "m_ExposedParameters");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(AudioMixer)

template <class TransferFunction> void AudioMixerGroupGUID::Transfer(TransferFunction& transfer)
{
    // The stored field names differ from the member's name, so they must stay as they are if words
    // is renamed.
    transfer.Transfer(words[0], "data[0]");
    transfer.Transfer(words[1], "data[1]");
    transfer.Transfer(words[2], "data[2]");
    transfer.Transfer(words[3], "data[3]");
}

AudioMixer* AudioMixerGroup::GetAudioMixer() const
{
    return m_AudioMixer;
}

template <class TransferFunction> void AudioMixerGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    transfer.Transfer(m_GroupID, "m_GroupID");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(AudioMixerGroup)

AudioMixer* AudioMixerSnapshot::GetAudioMixer() const
{
    return m_AudioMixer;
}

void AudioMixerSnapshot::TransitionTo(float seconds)
{
    // A snapshot without a mixer does nothing, and the result of the transition is dropped.
    if (AudioMixer* mixer = m_AudioMixer)
        mixer->TransitionToSnapshot(*this, seconds);
}

template <class TransferFunction> void AudioMixerSnapshot::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(AudioMixerSnapshot)

void RegisterAudioMixerClassCallbacks()
{
    RegisterClassCallbacks(AudioMixer::kClassID, &AudioMixer::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(AudioMixerGroup::kClassID, &AudioMixerGroup::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(AudioMixerSnapshot::kClassID, &AudioMixerSnapshot::RegisterClassInfoStatic,
                           nullptr, nullptr, nullptr);
}
