/*
 * Builds FMOD channel groups and DSP units from a mixer's constant data and then drives them from
 * its changing values. Create sets up the groups, side-chain buffers, effects, VU faders and dry
 * paths in that order, because later steps use what earlier ones made. Update advances the values,
 * passes on those that changed and decides whether the mixer may be suspended. The DSP callbacks
 * work on fader, duck and effect states owned by the runtime, sharing levels with it through
 * atomics. Muting works through lookup: ApplyMuteSolo fills a table, and GetGroupChannelGroup
 * hands out the mute group for a muted entry.
 */
#include "engine/audio/mixer/AudioMixerRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/audio/AudioPluginEffect.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"

namespace
{
constexpr const char* kSourcePath = "Runtime/Audio/mixer/audiomixerruntime";

// A kit error is printed and the work goes on.
void Check(FMOD_RESULT result, int line)
{
    // The result is not passed back, so callers that depend on a created object test its pointer
    // themselves.
    if (result != FMOD_OK)
        LogConsolePrintf("FMOD error in %s line %d: code=%s (%d)\n", kSourcePath, line, FMOD_ErrorString(result),
                         int(result));
}

void MixerError(const std::string& message)
{
    ReportLogEntry(message, "", 16, kLogModeError);
}

// -- the mixer's own effects, as plugin effects of the host

int DuckProcess(EffectPluginState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    // The effect data is the MixerDuckState given to CreateDSP, so a runtime must keep it alive as
    // long as the DSP.
    static_cast<MixerDuckState*>(state->effectData)
        ->Process(in, state->sideChainBuffer, out, length, inChannels, float(state->sampleRate));
    return 0;
}

int DuckSetParameter(EffectPluginState* state, int index, float value)
{
    static_cast<MixerDuckState*>(state->effectData)->SetParameter(index, value);
    return 0;
}

int ReceiveProcess(EffectPluginState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    if (state->sideChainBuffer != nullptr)
        MixerReceiveProcess(in, state->sideChainBuffer, out, length, inChannels);
    else
        std::memcpy(out, in, sizeof(float) * length * unsigned(std::max(inChannels, 0)));
    return 0;
}

int SendProcess(EffectPluginState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    auto* effect = static_cast<AudioMixerRuntime::Effect*>(state->effectData);
    // The effect's wet level, set by UpdateValues, is the ramp's target, while sendLevel remembers
    // where the last block ended. The side-chain buffer is the one of the effect the send aims at.
    MixerSendProcess(in, out, state->sideChainBuffer, length, inChannels, effect->sendLevel,
                     effect->wetLevel.load(std::memory_order_relaxed));
    return 0;
}

int FaderProcess(EffectPluginState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    // Serves the embedded fader and the VU fader alike; the flags in the state decide which parts
    // run.
    static_cast<MixerFaderState*>(state->effectData)->Process(in, out, length, inChannels);
    return 0;
}

EffectPluginParameter DuckParameter(const char* name, const char* unit, const char* description, float min,
                                    float max, float defaultValue)
{
    // The zeroed struct together with copying one character less than the field holds keeps the
    // name and unit terminated, even when they are cut short.
    EffectPluginParameter p{};
    std::strncpy(p.name, name, sizeof(p.name) - 1);
    std::strncpy(p.unit, unit, sizeof(p.unit) - 1);
    p.description = description;
    p.min = min;
    p.max = max;
    p.defaultValue = defaultValue;
    return p;
}

EffectPluginParameter* DuckParameters()
{
    // The order must match MixerDuckState::Parameter, since DuckSetParameter passes the index
    // straight on, and the defaults repeat kDefaults. The array is static because the definition
    // keeps a pointer to it.
    static EffectPluginParameter parameters[] = {
        DuckParameter("Threshold", "dB", "Sidechain threshold above which ducking is applied", -80.0f, 0.0f, -10.0f),
        DuckParameter("Ratio", "%", "Ducking ratio", 0.2f, 10.0f, 2.0f),
        DuckParameter("Attack Time", "s", "Attack time for sidechain level detector", 0.0f, 10.0f, 0.1f),
        DuckParameter("Release Time", "s", "Release time for sidechain level detector", 0.0f, 10.0f, 0.3f),
        DuckParameter("Make-up Gain", "dB", "Make-up gain", -80.0f, 40.0f, 0.0f),
        DuckParameter("Knee", "dB", "Sharpness of compression curve knee", 0.0f, 50.0f, 10.0f),
        DuckParameter("Sidechain Mix", "%",
                      "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain "
                      "signal.",
                      0.0f, 1.0f, 1.0f),
    };
    return parameters;
}

EffectPluginDefinition Definition(const char* name, uint64_t flags, EffectPluginProcess process)
{
    // Zeroing leaves the parameter count and the optional callbacks empty; only the duck effect
    // fills them in afterwards.
    EffectPluginDefinition d{};
    d.structSize = sizeof(EffectPluginDefinition);
    d.parameterStructSize = sizeof(EffectPluginParameter);
    d.flags = flags;
    std::strncpy(d.name, name, sizeof(d.name) - 1);
    d.process = process;
    return d;
}

// The five definitions, made once.
struct EngineEffects
{
    EffectPluginRef duck, receive, send, embeddedFader, vuFader;
    EngineEffects()
    {
        EffectPluginDefinition d = Definition("Duck Volume", kEffectPluginSideChainInput, &DuckProcess);
        d.numParameters = MixerDuckState::kParameterCount;
        d.parameters = DuckParameters();
        d.setParameter = &DuckSetParameter;
        duck = EffectPluginRef::Create(d);
        receive = EffectPluginRef::Create(Definition("Receive", kEffectPluginSideChainInput, &ReceiveProcess));
        send = EffectPluginRef::Create(Definition("Send", 0, &SendProcess));
        embeddedFader = EffectPluginRef::Create(Definition("EmbeddedFader", 0, &FaderProcess));
        vuFader = EffectPluginRef::Create(Definition("VUFader", 0, &FaderProcess));
    }
};

const EngineEffects& Engine()
{
    // Made on first use and never deleted, so the definitions remain valid until the process ends,
    // even while other statics are being destroyed.
    static const EngineEffects* effects = new EngineEffects();
    return *effects;
}

// Something plays in `group` or in a group below it.
bool PlaysBelow(FMOD::ChannelGroup* group, int depth = 0)
{
    // The depth limit ends the search should the groups ever form a loop.
    if (group == nullptr || depth > 64)
        return false;
    int channels = 0;
    if (group->getNumChannels(&channels) == FMOD_OK && channels > 0)
        return true;
    int groups = 0;
    // If this call fails, the count of 0 makes the group pass for one without children.
    group->getNumGroups(&groups);
    for (int i = 0; i < groups; ++i)
    {
        FMOD::ChannelGroup* child = nullptr;
        if (group->getGroup(i, &child) == FMOD_OK && PlaysBelow(child, depth + 1))
            return true;
    }
    return false;
}
} // namespace

// Returns null without a system, groups or snapshots, or when a channel group can't be created;
// the half-built runtime then releases what it already holds. A failed effect is reported or
// skipped and the mixer works on without it.
std::unique_ptr<AudioMixerRuntime> AudioMixerRuntime::Create(const MixerConstant& constant, FMOD::System* system,
                                                             int32_t startSnapshot, bool enableSuspend)
{
    if (system == nullptr || constant.groups.empty() || constant.snapshots.empty())
        return nullptr;
    std::unique_ptr<AudioMixerRuntime> r(new AudioMixerRuntime());
    r->m_Constant = constant;
    r->m_System = system;
    const size_t groupCount = constant.groups.size(), effectCount = constant.effects.size();
    // An index out of range takes the nearest snapshot: of three, -1 becomes 0 and 7 becomes 2.
    const int32_t snapshot = std::clamp(startSnapshot, 0, int32_t(constant.snapshots.size()) - 1);
    // The null entries let the destructor tell which groups and DSPs were really created if
    // building stops early.
    r->m_Groups.assign(groupCount, nullptr);
    r->m_VUDSPs.assign(groupCount, nullptr);
    r->m_Muted.assign(groupCount, 0);
    for (size_t g = 0; g < groupCount; ++g)
    {
        // Each state has its own allocation because the DSPs keep its address, which must not move
        // when the vector grows.
        r->m_Faders.push_back(std::make_unique<MixerFaderState>());
        r->m_VU.push_back(std::make_unique<MixerFaderState>());
    }
    for (size_t e = 0; e < effectCount; ++e)
        r->m_Effects.push_back(std::make_unique<Effect>());

    // The parking group, muted: the mixer's top group waits there until it is routed.
    FMOD_RESULT result = system->createChannelGroup("MuteGroup", &r->m_MuteGroup);
    Check(result, 208);
    if (r->m_MuteGroup == nullptr)
        return nullptr;
    Check(r->m_MuteGroup->setMute(true), 209);

    int rate = 48000, outChannels = 8;
    if (system->getSoftwareFormat(&rate, nullptr, &outChannels, nullptr, nullptr, nullptr) != FMOD_OK)
    {
        rate = 48000;
        outChannels = 8;
    }
    r->m_SampleRate = float(rate);
    unsigned bufferLength = 1024;
    int buffers = 0;
    Check(system->getDSPBufferSize(&bufferLength, &buffers), __LINE__);

    for (size_t g = 0; g < groupCount; ++g)
    {
        MixerFaderState& vu = *r->m_VU[g];
        // Group 0 carries the mixer's whole signal, so its VU fader is the one that meters and,
        // with suspending enabled, watches the power. The others only apply gain and need no
        // coefficients.
        if (g == 0)
        {
            vu.Init(r->m_SampleRate);
            vu.flags.fetch_or(kMixerFaderMeter);
        }
        // Each group's volume starts out on its VU fader; an embedded fader among the effects
        // takes it over further down.
        vu.flags.fetch_or(kMixerFaderApplyGain);
        const std::string& name = g < constant.groupNames.size() ? constant.groupNames[g] : std::string();
        Check(system->createChannelGroup(name.c_str(), &r->m_Groups[g]), __LINE__);
        if (r->m_Groups[g] == nullptr)
            return nullptr;
    }
    Check(r->m_MuteGroup->addGroup(r->m_Groups[0]), __LINE__);
    // Runs after all groups exist, so a parent may have a higher index than its child. Group 0 is
    // the top and its parent field is not used here.
    for (size_t g = 1; g < groupCount; ++g)
        Check(r->m_Groups[size_t(constant.groups[g].parent)]->addGroup(r->m_Groups[g]), __LINE__);

    // Side-chain buffers: one for every duck volume, receive and side-chain plugin, in effect order.
    const std::vector<EffectPluginRef>& plugins = RefreshEffectPlugins();
    auto pluginOf = [&](const MixerEffectRecord& record) -> const EffectPluginRef*
    {
        // Plugin types count up from kMixerEffectFirstPlugin, so that value plus 2 means the third
        // plugin name. Callers pass plugin types only, as a lower type would wrap to a huge index.
        const size_t k = size_t(record.type - kMixerEffectFirstPlugin);
        if (k >= constant.pluginNames.size())
            return nullptr;
        for (const EffectPluginRef& ref : plugins)
            if (const EffectPluginDefinition* d = ref.GetDefinition();
                d != nullptr && std::strncmp(d->name, constant.pluginNames[k].c_str(), sizeof(d->name)) == 0)
                return &ref;
        return nullptr;
    };
    // One float per channel and frame of a DSP block: 1024 frames of 8 channels make 8192.
    const size_t sideChainLength = size_t(bufferLength) * size_t(std::max(outChannels, 1));
    r->m_SideChains.reserve(effectCount);
    // The buffers get a pass of their own before the DSPs are made, because a send may come
    // earlier in the list than the effect it aims at.
    for (size_t e = 0; e < effectCount; ++e)
    {
        const MixerEffectRecord& record = constant.effects[e];
        bool wants = record.type == kMixerEffectDuckVolume || record.type == kMixerEffectReceive;
        if (record.type >= kMixerEffectFirstPlugin)
            if (const EffectPluginRef* ref = pluginOf(record))
                wants = (ref->GetDefinition()->flags & kEffectPluginSideChainInput) != 0;
        if (wants)
        {
            r->m_SideChains.emplace_back(sideChainLength, 0.0f);
            r->m_Effects[e]->sideChain = r->m_SideChains.back().data();
        }
    }

    const EngineEffects& engine = Engine();
    for (size_t e = 0; e < effectCount; ++e)
    {
        const MixerEffectRecord& record = constant.effects[e];
        Effect& effect = *r->m_Effects[e];
        FMOD::ChannelGroup* group = r->m_Groups[size_t(record.group)];
        bool skipped = false;
        int reportedType = 1;
        if (record.type == kMixerEffectDuckVolume)
        {
            effect.duck = std::make_unique<MixerDuckState>();
            effect.dsp = engine.duck.CreateDSP(system, effect.duck.get(), effect.sideChain);
        }
        else if (record.type == kMixerEffectReceive)
        {
            effect.dsp = engine.receive.CreateDSP(system, &effect, effect.sideChain);
        }
        else if (record.type == kMixerEffectSend)
        {
            const int32_t target = record.sendTarget;
            // A send needs a target in range that owns a side-chain buffer. Otherwise it is left
            // out without a message and its DSP stays null.
            if (target < 0 || size_t(target) >= effectCount || r->m_Effects[size_t(target)]->sideChain == nullptr)
                skipped = true;
            else
            {
                // The send writes into its target's buffer; m_SideChains remains the owner.
                effect.sideChain = r->m_Effects[size_t(target)]->sideChain;
                effect.dsp = engine.send.CreateDSP(system, &effect, effect.sideChain);
            }
        }
        else if (record.type == kMixerEffectEmbeddedFader)
        {
            MixerFaderState& fader = *r->m_Faders[size_t(record.group)];
            effect.dsp = engine.embeddedFader.CreateDSP(system, &fader, nullptr);
            fader.Init(r->m_SampleRate);
            fader.flags.fetch_or(kMixerFaderApplyGain);
            // Takes the gain away from the VU fader, so that the group's volume is applied once,
            // at the embedded fader's place in the chain. This has to come before the VU faders
            // are created, as their flags decide which are needed.
            r->m_VU[size_t(record.group)]->flags.fetch_and(~uint32_t(kMixerFaderApplyGain));
            if (effect.dsp != nullptr)
                Check(effect.dsp->setBypass(true), __LINE__);
        }
        else if (record.type < kMixerEffectFirstPlugin)
        {
            reportedType = record.type;
            // The type comes from the asset: only the kit's own effect numbers name a built-in effect.
            if (record.type > int32_t(FMOD_DSP_TYPE_UNKNOWN) && record.type < int32_t(FMOD_DSP_TYPE_MAX))
                Check(system->createDSPByType(FMOD_DSP_TYPE(record.type), &effect.dsp), __LINE__);
            if (effect.dsp == nullptr)
                MixerError("Could not initialise internal audio effect");
        }
        else
        {
            reportedType = 0;
            const size_t k = size_t(record.type - kMixerEffectFirstPlugin);
            const std::string name = k < constant.pluginNames.size() ? constant.pluginNames[k] : std::string();
            const EffectPluginRef* ref = pluginOf(record);
            if (ref == nullptr)
            {
                MixerError(Format("Audio effect %s could not be found. Check that the project contains the correct "
                                 "native audio plugin libraries and that the importer settings are set up "
                                 "correctly.",
                                 name.c_str()));
                // The effect's DSP stays null, and the later loops pass over it.
                continue;
            }
            effect.dsp = ref->CreateDSP(system, nullptr, effect.sideChain);
            if (effect.dsp == nullptr)
                MixerError(Format("Audio effect %s could not be found. Check that the project contains the correct "
                                 "native audio plugin libraries and that the importer settings are set up "
                                 "correctly.",
                                 ref->GetDefinition()->name));
        }
        if (skipped)
            continue;
        if (effect.dsp == nullptr)
        {
            MixerError(Format("AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does "
                             "not seem to support it.\n",
                             reportedType));
            continue;
        }
        // The order of these calls settles where the effects sit in the group's chain, so the
        // records must be handled in order.
        Check(group->addDSP(effect.dsp, nullptr), __LINE__);
    }

    for (size_t g = 0; g < groupCount; ++g)
    {
        MixerFaderState& vu = *r->m_VU[g];
        // A group whose volume moved to an embedded fader has nothing left for a VU fader to do,
        // except group 0, which still meters.
        if ((vu.flags.load() & (kMixerFaderApplyGain | kMixerFaderMeter)) == 0)
            continue;
        r->m_VUDSPs[g] = engine.vuFader.CreateDSP(system, &vu, nullptr);
        if (r->m_VUDSPs[g] == nullptr)
            continue;
        Check(r->m_VUDSPs[g]->setBypass(true), __LINE__);
        Check(r->m_Groups[g]->addDSP(r->m_VUDSPs[g], nullptr), __LINE__);
    }

    // A parallel dry path around every effect with a wet level (not the duck, send or receive).
    for (size_t e = 0; e < effectCount; ++e)
    {
        const MixerEffectRecord& record = constant.effects[e];
        Effect& effect = *r->m_Effects[e];
        effect.wet = effect.dry = nullptr;
        // Effects without a wet level value keep this 1, so ShouldBypass does not take them for
        // silent.
        effect.wetLevel.store(effect.dsp != nullptr ? 1.0f : 0.0f);
        if (record.type == kMixerEffectDuckVolume || record.type == kMixerEffectReceive ||
            record.type == kMixerEffectSend || effect.dsp == nullptr || record.wetLevelIndex < 0)
            continue;
        FMOD::DSP* input = nullptr;
        FMOD::DSP* output = nullptr;
        // The neighbours can be asked for only now that the whole chain is connected. The dry path
        // links the input past the effect to its output, where both connections are summed:
        // UpdateValues sets their mix, wet on one and the remainder on the other.
        Check(effect.dsp->getInput(0, &input, nullptr), __LINE__);
        Check(effect.dsp->getOutput(0, &output, &effect.wet), __LINE__);
        if (input != nullptr && output != nullptr)
            Check(output->addInput(input, &effect.dry), __LINE__);
    }

    r->m_Values.Init(constant, snapshot);
    // The faders were bypassed while the graph was being put together; they start working once it
    // is complete and the values are set up.
    for (size_t e = 0; e < effectCount; ++e)
        if (r->m_Effects[e]->dsp != nullptr)
            Check(r->m_Effects[e]->dsp->setBypass(false), __LINE__);
    for (FMOD::DSP* vu : r->m_VUDSPs)
        if (vu != nullptr)
            Check(vu->setBypass(false), __LINE__);
    if (enableSuspend)
        r->m_VU[0]->flags.fetch_or(kMixerFaderWatchSuspend);
    // No time passes, but the start values reach the DSPs. The threshold lies far above the power
    // of 0, so with suspending enabled the idle mixer is suspended at once and waits for its first
    // sound.
    r->UpdateValues(0.0f, 10000.0f);
    return r;
}

// The DSPs go first, as their callbacks use states and buffers that are members and are destroyed
// after this body. Groups are released from the last to group 0, then the mute group. The FMOD
// system must still exist at this point.
AudioMixerRuntime::~AudioMixerRuntime()
{
    for (auto& effect : m_Effects)
        if (effect->dsp != nullptr)
            Check(effect->dsp->release(), __LINE__);
    for (FMOD::DSP* vu : m_VUDSPs)
        if (vu != nullptr)
            Check(vu->release(), __LINE__);
    for (size_t g = m_Groups.size(); g-- > 0;)
        if (m_Groups[g] != nullptr)
            Check(m_Groups[g]->release(), __LINE__);
    if (m_MuteGroup != nullptr)
        Check(m_MuteGroup->release(), __LINE__);
    if (m_System != nullptr)
        Check(m_System->update(), __LINE__);
}

void AudioMixerRuntime::Update(float dt, float suspendThresholdDecibels, bool enableSuspend)
{
    // The threshold is a power, like the watched value: -80 dB gives 1e-8. With suspending
    // disabled it is 0, which the power can't fall below, so the mixer keeps running.
    const float threshold = enableSuspend ? std::pow(10.0f, suspendThresholdDecibels / 10.0f) : 0.0f;
    UpdateValues(dt, threshold);
}

bool AudioMixerRuntime::ShouldBypass(size_t e) const
{
    const MixerEffectRecord& record = m_Constant.effects[e];
    const float wet = m_Effects[e]->wetLevel.load(std::memory_order_relaxed);
    // Types from 0 up are bypassed at zero wet level, by their group's flag or by their own. A
    // send is bypassed at zero level alone: at 0.5 the flags don't touch it. Other negative types
    // are not bypassed.
    const bool kind = record.type >= 0 || (record.type == kMixerEffectSend && wet == 0.0f);
    return kind && (wet == 0.0f || m_Constant.groups[size_t(record.group)].bypassEffects || record.bypass);
}

// Passes on just the values marked as changed, then settles whether the mixer runs or rests. The
// volume goes to whichever fader of the group has the gain flag, and that fader ramps to it over
// its next block.
void AudioMixerRuntime::UpdateValues(float dt, float threshold)
{
    m_Values.Update(m_Constant, dt);
    const std::vector<float>& values = m_Values.Current();
    int rate = 48000;
    if (m_System->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) != FMOD_OK)
        rate = 48000;
    // Read anew on each update; Resume uses it as the number of samples in one second.
    m_SampleRate = float(rate);

    for (size_t g = 0; g < m_Groups.size(); ++g)
    {
        const MixerGroupRecord& group = m_Constant.groups[g];
        if (m_Values.Changed(group.volumeIndex))
        {
            const float value = values[size_t(group.volumeIndex)];
            const float gain = MixerDecibelsToGain(value);
            // The group's faders apply it: the kit's own group volume stays for whoever else sets it.
            for (MixerFaderState* state : {m_Faders[g].get(), m_VU[g].get()})
                if ((state->flags.load() & kMixerFaderApplyGain) != 0)
                    state->targetGain.store(gain);
        }
        if (m_Values.Changed(group.pitchIndex))
            Check(m_Groups[g]->setPitch(values[size_t(group.pitchIndex)]), __LINE__);
    }

    for (size_t e = 0; e < m_Effects.size(); ++e)
    {
        const MixerEffectRecord& record = m_Constant.effects[e];
        Effect& effect = *m_Effects[e];
        if (effect.dsp == nullptr)
            continue;
        if (record.wetLevelIndex >= 0 && m_Values.Changed(record.wetLevelIndex))
        {
            const float value = values[size_t(record.wetLevelIndex)];
            const float wet = MixerDecibelsToGain(value);
            // Stored before the bypass test below, because ShouldBypass reads it, and a send's
            // callback ramps towards it.
            effect.wetLevel.store(wet);
            if (effect.wet != nullptr)
                Check(effect.wet->setMix(wet), __LINE__);
            float f = 1.0f;
            if (record.dryScaleEffect >= 0 && m_Effects[size_t(record.dryScaleEffect)]->dry != nullptr)
            {
                const float x = m_Effects[size_t(record.dryScaleEffect)]->wetLevel.load();
                f = MixerDecibelsToGain(x);
            }
            // The dry part fills up what the wet part leaves: a wet gain of 0.25 gives a dry mix
            // of 0.75 while f is 1.
            if (effect.dry != nullptr)
                Check(effect.dry->setMix((1.0f - wet) * f), __LINE__);
            bool bypassed = false;
            effect.dsp->getBypass(&bypassed);
            // Toggling on a difference spares the call when the DSP is already in the wanted
            // state.
            if (bypassed != ShouldBypass(e))
                Check(effect.dsp->setBypass(!bypassed), __LINE__);
        }
        for (size_t k = 0; k < record.parameterIndexes.size(); ++k)
            if (m_Values.Changed(record.parameterIndexes[k]))
            {
                // The position in the list is the DSP's parameter number, while the entry is an
                // index into the mixer's values.
                const FMOD_RESULT r = effect.dsp->setParameter(int(k), values[size_t(record.parameterIndexes[k])]);
                // A value the effect rejects as out of range is passed over quietly, so an
                // animated parameter does not fill the log.
                if (r != FMOD_ERR_INVALID_FLOAT)
                    Check(r, __LINE__);
            }
    }
    // Must follow both loops, since they ask Changed for their values.
    m_Values.MarkApplied();

    // Suspending needs silence in three ways: no channel playing, power below the threshold and a
    // countdown that has run out to exactly 0. The -1 stored then marks the mixer as suspended and
    // keeps this branch from repeating.
    if (IsPlaying())
        Resume();
    else if (MixerFaderState& vu = *m_VU[0]; (vu.flags.load() & kMixerFaderWatchSuspend) != 0 &&
                                             threshold > vu.power.load() && vu.countdown.load() == 0)
    {
        vu.countdown.store(-1);
        Suspend();
    }
}

bool AudioMixerRuntime::IsPlaying() const
{
    // Starting at group 0 covers the mixer's groups, but not sounds parked in the mute group,
    // which lies outside that tree.
    return PlaysBelow(m_Groups[0]);
}

void AudioMixerRuntime::Resume()
{
    FMOD::DSP* head = nullptr;
    if (m_Groups[0]->getDSPHead(&head) != FMOD_OK || head == nullptr)
        return;
    bool active = false;
    head->getActive(&active);
    // While something plays, the countdown is refilled with one second of samples. Once it stops,
    // effect tails have at least that long to ring out: 48000 samples take 47 blocks of 1024. A
    // head that was inactive is just switched on here and gets its countdown on the next update.
    if (active)
        m_VU[0]->countdown.store(int32_t(m_SampleRate));
    Check(head->setActive(true), __LINE__);
}

// Switching off the head of group 0 rests the whole mixer, as the other groups feed into it.
void AudioMixerRuntime::Suspend()
{
    FMOD::DSP* head = nullptr;
    if (m_Groups[0]->getDSPHead(&head) == FMOD_OK && head != nullptr)
        Check(head->setActive(false), __LINE__);
}

// With a solo set anywhere, a group is heard if it or an ancestor is soloed, and mute flags don't
// count. Otherwise a mute on the group or an ancestor silences it. With groups 0, 1 and 2 in a
// chain and solo on 1, group 0 is marked muted while 1 and 2 are not. Channel groups handed out
// earlier are unaffected; callers must look them up again.
void AudioMixerRuntime::ApplyMuteSolo()
{
    const size_t count = m_Groups.size();
    bool anySolo = false;
    for (const MixerGroupRecord& g : m_Constant.groups)
        anySolo = anySolo || g.solo;
    for (size_t g = 0; g < count; ++g)
    {
        bool flagged = false;
        // The group and its ancestors (the reader made sure the chain ends at group 0).
        for (size_t at = g;; at = size_t(m_Constant.groups[at].parent))
        {
            const MixerGroupRecord& record = m_Constant.groups[at];
            flagged = flagged || (anySolo ? record.solo : record.mute);
            if (at == 0)
                break;
        }
        m_Muted[g] = anySolo ? !flagged : flagged;
    }
}

// UpdateValues checks the bypass state just when a wet level changes, so a changed bypass flag of
// a group or effect needs this pass to take effect.
void AudioMixerRuntime::ApplyEffectBypass()
{
    for (size_t e = 0; e < m_Effects.size(); ++e)
    {
        if (m_Effects[e]->dsp == nullptr)
            continue;
        bool bypassed = false;
        m_Effects[e]->dsp->getBypass(&bypassed);
        if (bypassed != ShouldBypass(e))
            Check(m_Effects[e]->dsp->setBypass(!bypassed), __LINE__);
    }
}

void AudioMixerRuntime::RouteOutput(FMOD::ChannelGroup* target)
{
    // A channel group has one parent, so this takes group 0 out of the mute group and makes the
    // mixer audible. Null leaves it where it is.
    if (target != nullptr)
        Check(target->addGroup(m_Groups[0]), __LINE__);
}

// The first matching GUID wins, and an unknown one gives null. For a muted group the caller gets
// the mute group, where sounds play on unheard. The runtime owns the returned group, so it must
// not be used once the runtime is gone.
FMOD::ChannelGroup* AudioMixerRuntime::GetGroupChannelGroup(const std::array<uint32_t, 4>& guid) const
{
    for (size_t g = 0; g < m_Constant.groupGUIDs.size() && g < m_Groups.size(); ++g)
        if (m_Constant.groupGUIDs[g] == guid)
            return m_Muted[g] ? m_MuteGroup : m_Groups[g];
    return nullptr;
}
