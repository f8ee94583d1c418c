// Outside bytes as a mixer's constant data. A refused block must say why; an accepted one has every
// index inside its ranges, and its values move through every snapshot (the time steps taken from the
// input's first byte) without reading outside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/mixer/AudioMixerConstant.h"
#include "engine/audio/mixer/AudioMixerValues.h"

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
    return 0;
}
