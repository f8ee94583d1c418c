// Outside bytes as a mixer's constant data. A refused block must say why; an accepted one has every
// index inside its ranges, and its values move through every snapshot (the time steps taken from the
// input's first byte) without reading outside them. A block of a modest size also becomes a mixer
// runtime on the kit's capture output: routed, muted and soloed, updated and mixed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/mixer/AudioMixerConstant.h"
#include "engine/audio/mixer/AudioMixerRuntime.h"
#include "engine/audio/mixer/AudioMixerValues.h"
#include "platform/audiokit/AudioKitTesting.h"

namespace
{
constexpr size_t kMaxInput = 256 * 1024;

bool In(int32_t index, size_t count)
{
    return index >= 0 && size_t(index) < count;
}

void CheckRanges(const MixerConstant& c)
{
    const size_t groups = c.groups.size(), effects = c.effects.size(), values = c.valueCount;
    if (groups == 0 || c.snapshots.empty() || c.groupGUIDs.size() != groups || c.groupNames.size() != groups)
        std::abort();
    for (size_t g = 0; g < groups; ++g)
    {
        if ((g > 0 && !In(c.groups[g].parent, groups)) || !In(c.groups[g].volumeIndex, values) ||
            !In(c.groups[g].pitchIndex, values))
            std::abort();
    }
    for (const MixerEffectRecord& e : c.effects)
    {
        if (!In(e.group, groups) || (e.sendTarget != -1 && !In(e.sendTarget, effects)) ||
            (e.wetLevelIndex != -1 && !In(e.wetLevelIndex, values)) ||
            (e.dryScaleEffect != -1 && !In(e.dryScaleEffect, effects)))
            std::abort();
        if (e.type >= kMixerEffectFirstPlugin && !In(e.type - kMixerEffectFirstPlugin, c.pluginNames.size()))
            std::abort();
        for (int32_t p : e.parameterIndexes)
            if (!In(p, values))
                std::abort();
    }
    for (const MixerSnapshotRecord& s : c.snapshots)
    {
        if (s.values.size() != values)
            std::abort();
        for (const auto& [index, type] : s.overrides)
            if (!In(index, values))
                std::abort();
    }
    for (int32_t x : c.exposedValueIndexes)
        if (!In(x, values))
            std::abort();
}
// One kit for every input, on the capture output: nothing mixes unless asked.
FMOD::System* Kit()
{
    static FMOD::System* system = []
    {
        FMOD::System* s = nullptr;
        if (FMOD::System_Create(&s) != FMOD_OK || s->setOutput(FMOD_OUTPUTTYPE_CAPTURE) != FMOD_OK ||
            s->init(32, FMOD_INIT_NORMAL, nullptr) != FMOD_OK)
            std::abort();
        return s;
    }();
    return system;
}

void RunOnTheKit(const MixerConstant& constant, float dt, int32_t snapshot)
{
    FMOD::System* system = Kit();
    std::unique_ptr<AudioMixerRuntime> runtime = AudioMixerRuntime::Create(constant, system, snapshot, true);
    if (!runtime)
        return;
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    runtime->ApplyMuteSolo();
    runtime->ApplyEffectBypass();
    runtime->RouteOutput(master);
    std::vector<float> out(1024 * 8);
    for (int frame = 0; frame < 3; ++frame)
    {
        runtime->Values().TransitionTo(int32_t(size_t(frame) % constant.snapshots.size()), 0.5f);
        runtime->Update(dt, -60.0f, true);
        FMOD::Testing::captureRender(system, out.data(), 1024);
    }
    for (size_t g = 0; g < constant.groupGUIDs.size(); ++g)
        if (runtime->GetGroupChannelGroup(constant.groupGUIDs[g]) == nullptr)
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    // The block alone on the heap, so that a read past its end is caught.
    const std::vector<uint8_t> block(data, data + size);
    MixerConstant constant;
    std::string error;
    if (!MixerConstant::Read(block.data(), block.size(), constant, error))
    {
        if (error.empty())
            std::abort();
        return 0;
    }
    CheckRanges(constant);
    const float dt = size > 0 ? float(data[0]) / 64.0f : 0.25f;
    MixerValues values;
    values.Init(constant, size > 1 ? int32_t(data[1]) : 0);
    for (size_t x = 0; x < constant.exposedValueIndexes.size() && x < 4; ++x)
        values.SetExposed(x, float(x));
    for (size_t s = 0; s < constant.snapshots.size() && s < 16; ++s)
    {
        values.TransitionTo(int32_t(s), 1.0f);
        for (int step = 0; step < 3; ++step)
        {
            values.Update(constant, dt);
            values.MarkApplied();
        }
    }
    if (constant.groups.size() <= 16 && constant.effects.size() <= 32)
        RunOnTheKit(constant, dt, size > 1 ? int32_t(data[1]) : 0);
    return 0;
}
