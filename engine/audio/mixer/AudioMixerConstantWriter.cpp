/*
 * Builds the mixer's byte block in one growing buffer: the zeroed header comes first, then Append
 * reserves tables and lists behind it. Positions are kept as indexes into the buffer rather than
 * as pointers, so they survive its reallocation. Offset links a field to its data and records the
 * pair, which Target later looks up, so a field needs its Offset call before Target is asked for
 * it.
 */
#include "engine/audio/mixer/AudioMixerConstantWriter.h"

#include <cstring>

std::vector<uint8_t> MixerBlockWriter::Write(const MixerConstant& mixer)
{
    // Restarting from a zeroed header and an empty target list lets one writer be used again.
    // Bytes that no call below writes stay zero.
    m_Bytes.assign(152, 0);
    m_Targets.clear();
    U32(0, uint32_t(mixer.groups.size()));
    U32(24, uint32_t(mixer.effects.size()));
    U32(48, mixer.sideChainBufferCount);
    U32(56, uint32_t(mixer.snapshots.size()));
    U32(128, uint32_t(mixer.exposedValueIndexes.size()));

    Offset(8, Append(mixer.groups.size() * 16));
    for (size_t g = 0; g < mixer.groups.size(); ++g)
    {
        const size_t at = Target(8) + g * 16;
        const MixerGroupRecord& group = mixer.groups[g];
        U32(at, uint32_t(group.parent));
        U32(at + 4, uint32_t(group.volumeIndex));
        U32(at + 8, uint32_t(group.pitchIndex));
        m_Bytes[at + 12] = group.mute;
        m_Bytes[at + 13] = group.solo;
        m_Bytes[at + 14] = group.bypassEffects;
    }
    // Room is reserved for one GUID per group even if the mixer has fewer GUIDs; the slots left
    // over stay zero.
    Offset(16, Append(mixer.groups.size() * 16));
    for (size_t g = 0; g < mixer.groups.size() && g < mixer.groupGUIDs.size(); ++g)
        for (size_t w = 0; w < 4; ++w)
            U32(Target(16) + g * 16 + w * 4, mixer.groupGUIDs[g][w]);

    Offset(32, Append(mixer.effects.size() * 40));
    for (size_t e = 0; e < mixer.effects.size(); ++e)
    {
        const MixerEffectRecord& effect = mixer.effects[e];
        const size_t record = Target(32) + e * 40;
        U32(record, uint32_t(effect.type));
        U32(record + 4, uint32_t(effect.group));
        U32(record + 8, uint32_t(effect.sendTarget));
        U32(record + 12, uint32_t(effect.wetLevelIndex));
        U32(record + 16, uint32_t(effect.dryScaleEffect));
        m_Bytes[record + 20] = effect.bypass;
        U32(record + 24, uint32_t(effect.parameterIndexes.size()));
        // The effect table was reserved whole above, so the parameter lists land behind it and the
        // records keep their fixed 40-byte spacing.
        const size_t list = Append(effect.parameterIndexes.size() * 4);
        Offset(record + 32, list);
        for (size_t p = 0; p < effect.parameterIndexes.size(); ++p)
            U32(list + p * 4, uint32_t(effect.parameterIndexes[p]));
    }

    Offset(64, Append(mixer.snapshots.size() * 40));
    for (size_t s = 0; s < mixer.snapshots.size(); ++s)
    {
        const MixerSnapshotRecord& snapshot = mixer.snapshots[s];
        const size_t record = Target(64) + s * 40;
        U32(record + 4, uint32_t(snapshot.values.size()));
        const size_t values = Append(snapshot.values.size() * 4);
        Offset(record + 8, values);
        for (size_t v = 0; v < snapshot.values.size(); ++v)
        {
            uint32_t raw = 0;
            // Copies the value's bits unchanged; a cast to uint32_t would store a converted number
            // instead.
            std::memcpy(&raw, &snapshot.values[v], 4);
            U32(values + v * 4, raw);
        }
        U32(record + 16, uint32_t(snapshot.transitionType));
        U32(record + 20, uint32_t(snapshot.overrides.size()));
        const size_t types = Append(snapshot.overrides.size() * 4);
        const size_t indexes = Append(snapshot.overrides.size() * 4);
        Offset(record + 24, types);
        Offset(record + 32, indexes);
        for (size_t o = 0; o < snapshot.overrides.size(); ++o)
        {
            U32(indexes + o * 4, uint32_t(snapshot.overrides[o].first));
            U32(types + o * 4, uint32_t(snapshot.overrides[o].second));
        }
    }

    std::vector<std::string> groupNames = mixer.groupNames;
    // The reader needs one string per group: missing names become empty strings and surplus ones
    // are dropped.
    groupNames.resize(mixer.groups.size());
    Offset(88, Strings(groupNames));
    Offset(120, Strings(mixer.pluginNames));
    Offset(144, Append(mixer.exposedValueIndexes.size() * 4));
    for (size_t x = 0; x < mixer.exposedValueIndexes.size(); ++x)
        U32(Target(144) + x * 4, uint32_t(mixer.exposedValueIndexes[x]));
    return m_Bytes;
}

size_t MixerBlockWriter::Append(size_t bytes)
{
    const size_t at = m_Bytes.size();
    m_Bytes.resize(at + bytes, 0);
    return at;
}
// Packs the strings with a zero byte after each: "ab" and "c" take five bytes. An empty list adds
// nothing.
size_t MixerBlockWriter::Strings(const std::vector<std::string>& strings)
{
    const size_t at = m_Bytes.size();
    for (const std::string& s : strings)
    {
        m_Bytes.insert(m_Bytes.end(), s.begin(), s.end());
        m_Bytes.push_back(0);
    }
    return at;
}
// Writes the low byte first whatever the host's byte order. The four bytes must already exist.
void MixerBlockWriter::U32(size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        m_Bytes[at + i] = uint8_t(v >> (8 * i));
}
void MixerBlockWriter::Offset(size_t field, size_t target)
{
    // With the field at 8 and its data at 152, the stored distance is 144.
    const uint64_t offset = uint64_t(int64_t(target) - int64_t(field));
    U32(field, uint32_t(offset));
    U32(field + 4, uint32_t(offset >> 32));
    m_Targets.emplace_back(field, target);
}
size_t MixerBlockWriter::Target(size_t field) const
{
    for (const auto& [f, t] : m_Targets)
        if (f == field)
            return t;
    return 0;
}
