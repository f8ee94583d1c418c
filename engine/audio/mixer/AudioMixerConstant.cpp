/*
 * Turns a mixer's binary block into a MixerConstant, or refuses it with one reason. Block does the
 * bounds-checked reading and resolves self-relative offsets, and MixerConstant::Read uses it
 * section by section. Snapshots come first because they give the value count, then groups, names,
 * effects, plugin names and exposed parameters, each checked against counts already known. Once
 * Read succeeds, the indexes it has checked can be used without checking them again.
 */
#include "engine/audio/mixer/AudioMixerConstant.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
// Strides between records, so group record 2 starts 32 bytes after the first. The effect and
// snapshot records both end with an 8-byte offset field at byte 32, which makes 40.
constexpr size_t kGroupRecordSize = 16;
constexpr size_t kGUIDSize = 16;
constexpr size_t kEffectRecordSize = 40;
constexpr size_t kSnapshotRecordSize = 40;

// Little-endian reads that never leave the block.
class Block
{
public:
    // Borrows the bytes without copying them; they must outlive the Block.
    Block(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    bool U32(size_t at, uint32_t& value) const
    {
        // The first test keeps the unsigned subtraction from wrapping. Written as at + 4 > m_Size,
        // the sum itself could overflow.
        if (at > m_Size || m_Size - at < 4)
            return false;
        // Put together byte by byte, so neither the host's byte order nor the alignment of the
        // address matters.
        value = uint32_t(m_Data[at]) | uint32_t(m_Data[at + 1]) << 8 | uint32_t(m_Data[at + 2]) << 16 |
                uint32_t(m_Data[at + 3]) << 24;
        return true;
    }
    bool I32(size_t at, int32_t& value) const
    {
        uint32_t raw = 0;
        if (!U32(at, raw))
            return false;
        value = static_cast<int32_t>(raw);
        return true;
    }
    bool F32(size_t at, float& value) const
    {
        uint32_t raw = 0;
        if (!U32(at, raw))
            return false;
        // Copies the bit pattern; a cast of the value would convert the integer to a number
        // instead.
        std::memcpy(&value, &raw, sizeof(value));
        return true;
    }
    bool U8(size_t at, uint8_t& value) const
    {
        if (at >= m_Size)
            return false;
        value = m_Data[at];
        return true;
    }
    // The start of `count` records of `recordSize` bytes that the offset field at `at` designates,
    // counted from the field's own position; false when any of them would leave the block.
    bool Target(size_t at, size_t count, size_t recordSize, size_t& target) const
    {
        uint32_t lo = 0, hi = 0;
        if (!U32(at, lo) || !U32(at + 4, hi))
            return false;
        // The offset is signed, so a target may lie before its field: a field at 200 that holds
        // -16 designates byte 184.
        const int64_t offset = static_cast<int64_t>(uint64_t(hi) << 32 | lo);
        // With no records the offset is not looked at, and the target of 0 is only a filler that
        // the caller must not read from.
        if (count == 0)
        {
            target = 0;
            return true;
        }
        // at + offset within 0..size, computed without overflow.
        if (offset < -static_cast<int64_t>(at) || offset > static_cast<int64_t>(m_Size - at))
            return false;
        target = static_cast<size_t>(static_cast<int64_t>(at) + offset);
        // Divides instead of multiplying, so a huge count cannot overflow. With 48 bytes left and
        // 16-byte records, up to 3 records fit.
        return recordSize == 0 || count <= (m_Size - target) / recordSize;
    }
    // The zero-terminated string at `at`; false when it runs past the block.
    bool String(size_t at, std::string& out, size_t& next) const
    {
        if (at >= m_Size)
            return false;
        // The search stops at the end of the block, so a missing terminator is found without
        // reading past it.
        const void* end = std::memchr(m_Data + at, 0, m_Size - at);
        if (end == nullptr)
            return false;
        const size_t length = static_cast<const uint8_t*>(end) - (m_Data + at);
        out.assign(reinterpret_cast<const char*>(m_Data + at), length);
        // One past the terminator, where the next packed string begins: "Music" at 300 gives 306.
        next = at + length + 1;
        return true;
    }
    size_t Size() const { return m_Size; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
};

bool InRange(int32_t index, size_t count)
{
    return index >= 0 && static_cast<size_t>(index) < count;
}

// -1 or an index below `count`.
bool NoneOrInRange(int32_t index, size_t count)
{
    return index == -1 || InRange(index, count);
}

bool Fail(std::string& error, const char* why)
{
    // Returns false so that a caller can report and leave in one statement.
    error = std::string("AudioMixer: damaged constant data: ") + why;
    return false;
}

bool ReadStrings(const Block& block, size_t offsetField, size_t count, std::vector<std::string>& out)
{
    size_t at = 0;
    // One offset field serves the whole list, as the strings lie back to back. Each takes at least
    // its terminator, so a record size of 1 refuses an impossible count before the resize below.
    if (!block.Target(offsetField, count, 1, at))
        return false;
    out.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        // The position goes in by value and comes back as the start of the next string.
        if (!block.String(at, out[i], at))
            return false;
    }
    return true;
}
} // namespace

bool MixerConstant::Read(const uint8_t* data, size_t size, MixerConstant& out, std::string& error)
{
    // Starts from an empty result, so nothing of an earlier read remains. After a failure it may
    // be partly filled, and only the return value says whether it can be used.
    out = MixerConstant();
    if (data == nullptr || size < kHeaderSize)
        return Fail(error, "shorter than its header");
    const Block block(data, size);
    uint32_t groupCount = 0, effectCount = 0, exposedCount = 0;
    int32_t snapshotCount = 0;
    // The results of these reads are not tested because the header size has been checked; the last
    // header field, the offset at 144, ends exactly at byte 152.
    block.U32(0, groupCount);
    block.U32(24, effectCount);
    block.U32(48, out.sideChainBufferCount);
    block.I32(56, snapshotCount);
    block.U32(128, exposedCount);
    if (groupCount == 0)
        return Fail(error, "no groups");
    // Also rules out negative counts before the conversion to size_t, and ensures that snapshot 0
    // exists for the value count read below.
    if (snapshotCount <= 0)
        return Fail(error, "no snapshots");

    // Snapshots first: snapshot 0 gives the value count every index is checked against.
    size_t snapshots = 0;
    if (!block.Target(64, size_t(snapshotCount), kSnapshotRecordSize, snapshots))
        return Fail(error, "snapshot records outside the block");
    block.U32(snapshots + 4, out.valueCount);
    out.snapshots.resize(size_t(snapshotCount));
    for (size_t s = 0; s < out.snapshots.size(); ++s)
    {
        const size_t record = snapshots + s * kSnapshotRecordSize;
        MixerSnapshotRecord& snapshot = out.snapshots[s];
        size_t values = 0;
        // The range is checked before the vector is resized, here and for the other arrays, so a
        // damaged count is refused instead of causing a huge allocation. The element reads that
        // follow then stay inside the block.
        if (!block.Target(record + 8, out.valueCount, 4, values))
            return Fail(error, "snapshot values outside the block");
        snapshot.values.resize(out.valueCount);
        for (size_t v = 0; v < out.valueCount; ++v)
            block.F32(values + v * 4, snapshot.values[v]);
        block.I32(record + 16, snapshot.transitionType);
        int32_t overrideCount = 0;
        block.I32(record + 20, overrideCount);
        // Has to come before the conversion to size_t, where -1 would become an enormous count.
        if (overrideCount < 0)
            return Fail(error, "a negative transition override count");
        size_t types = 0, indexes = 0;
        if (!block.Target(record + 24, size_t(overrideCount), 4, types) ||
            !block.Target(record + 32, size_t(overrideCount), 4, indexes))
            return Fail(error, "transition overrides outside the block");
        snapshot.overrides.resize(size_t(overrideCount));
        for (size_t o = 0; o < snapshot.overrides.size(); ++o)
        {
            // Indexes and types lie in two parallel arrays; entry o of both makes one pair.
            block.I32(indexes + o * 4, snapshot.overrides[o].first);
            block.I32(types + o * 4, snapshot.overrides[o].second);
            if (!InRange(snapshot.overrides[o].first, out.valueCount))
                return Fail(error, "a transition override of a value that does not exist");
        }
    }

    size_t groups = 0, guids = 0;
    if (!block.Target(8, groupCount, kGroupRecordSize, groups) || !block.Target(16, groupCount, kGUIDSize, guids))
        return Fail(error, "group records outside the block");
    out.groups.resize(groupCount);
    out.groupGUIDs.resize(groupCount);
    for (size_t g = 0; g < groupCount; ++g)
    {
        const size_t record = groups + g * kGroupRecordSize;
        MixerGroupRecord& group = out.groups[g];
        // Group 0 keeps its default parent of -1 whatever its record holds, which marks it as the
        // top for anyone walking up the tree.
        if (g > 0)
            block.I32(record, group.parent);
        block.I32(record + 4, group.volumeIndex);
        block.I32(record + 8, group.pitchIndex);
        uint8_t flag = 0;
        block.U8(record + 12, flag);
        group.mute = flag != 0;
        block.U8(record + 13, flag);
        group.solo = flag != 0;
        block.U8(record + 14, flag);
        group.bypassEffects = flag != 0;
        for (size_t w = 0; w < 4; ++w)
            block.U32(guids + g * kGUIDSize + w * 4, out.groupGUIDs[g][w]);
        // The ancestor walk below indexes groups by parent without a check and relies on this one.
        // A value count of zero is refused here too, as no volume index can then be in range.
        if ((g > 0 && !InRange(group.parent, groupCount)) || !InRange(group.volumeIndex, out.valueCount) ||
            !InRange(group.pitchIndex, out.valueCount))
            return Fail(error, "a group index out of range");
    }
    // Every parent chain ends at group 0: no cycles. Each group is walked once (linear in the groups).
    enum : uint8_t
    {
        kUnknown,
        kOnPath,
        kReachesTop,
    };
    std::vector<uint8_t> state(groupCount, kUnknown);
    state[0] = kReachesTop;
    std::vector<size_t> path;
    for (size_t g = 1; g < groupCount; ++g)
    {
        path.clear();
        size_t at = g;
        // Climbs until it meets a group with a known state. For 3 under 2 under 1 under 0 the path
        // is 3, 2, 1 and all three are marked, so the later start from another of them ends at
        // once.
        while (state[at] == kUnknown)
        {
            state[at] = kOnPath;
            path.push_back(at);
            at = size_t(out.groups[at].parent);
        }
        // Meeting a group of the current path again means a cycle: if 1 has parent 2 and 2 has
        // parent 1, the walk from 1 comes back to 1.
        if (state[at] == kOnPath)
            return Fail(error, "a group that is its own ancestor");
        for (size_t visited : path)
            state[visited] = kReachesTop;
    }
    if (!ReadStrings(block, 88, groupCount, out.groupNames))
        return Fail(error, "group names outside the block");

    size_t effects = 0;
    if (!block.Target(32, effectCount, kEffectRecordSize, effects))
        return Fail(error, "effect records outside the block");
    out.effects.resize(effectCount);
    size_t pluginNameCount = 0;
    for (size_t e = 0; e < effectCount; ++e)
    {
        const size_t record = effects + e * kEffectRecordSize;
        MixerEffectRecord& effect = out.effects[e];
        block.I32(record, effect.type);
        block.I32(record + 4, effect.group);
        block.I32(record + 8, effect.sendTarget);
        block.I32(record + 12, effect.wetLevelIndex);
        block.I32(record + 16, effect.dryScaleEffect);
        uint8_t bypass = 0;
        block.U8(record + 20, bypass);
        effect.bypass = bypass != 0;
        uint32_t parameterCount = 0;
        block.U32(record + 24, parameterCount);
        size_t parameters = 0;
        if (!block.Target(record + 32, parameterCount, 4, parameters))
            return Fail(error, "effect parameters outside the block");
        effect.parameterIndexes.resize(parameterCount);
        for (size_t p = 0; p < parameterCount; ++p)
        {
            block.I32(parameters + p * 4, effect.parameterIndexes[p]);
            if (!InRange(effect.parameterIndexes[p], out.valueCount))
                return Fail(error, "an effect parameter of a value that does not exist");
        }
        // Checked against the full effect count, so an effect may refer to one that comes later in
        // the list. For the send target, the wet level and the dry scale effect, -1 means none.
        if (!InRange(effect.group, groupCount) || !NoneOrInRange(effect.sendTarget, effectCount) ||
            !NoneOrInRange(effect.wetLevelIndex, out.valueCount) ||
            !NoneOrInRange(effect.dryScaleEffect, effectCount))
            return Fail(error, "an effect index out of range");
        // Refuses types below -5 as well as -1 and 0, which lie between the mixer's own effects
        // and the kit's DSP types.
        if (effect.type < kMixerEffectDuckVolume || (effect.type > kMixerEffectEmbeddedFader && effect.type < 1))
            return Fail(error, "an effect of an unknown type");
        // The names are a list without a count of its own, so the highest type decides how many
        // are needed: type 1002 uses name 2 and asks for 3 names.
        if (effect.type >= kMixerEffectFirstPlugin)
            pluginNameCount = std::max(pluginNameCount, size_t(effect.type - kMixerEffectFirstPlugin) + 1);
    }
    // Only as many plugin names as the effects use are read; each must end inside the block.
    if (pluginNameCount > size || !ReadStrings(block, 120, pluginNameCount, out.pluginNames))
        return Fail(error, "plugin effect names outside the block");

    size_t exposed = 0;
    if (!block.Target(144, exposedCount, 4, exposed))
        return Fail(error, "exposed parameters outside the block");
    out.exposedValueIndexes.resize(exposedCount);
    for (size_t x = 0; x < exposedCount; ++x)
    {
        block.I32(exposed + x * 4, out.exposedValueIndexes[x]);
        // Keeps each exposed parameter tied to an existing value, so a position in this list can
        // be turned into a value index directly.
        if (!InRange(out.exposedValueIndexes[x], out.valueCount))
            return Fail(error, "an exposed parameter of a value that does not exist");
    }
    // A successful read leaves no message from an earlier failure.
    error.clear();
    return true;
}
