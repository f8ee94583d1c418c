#pragma once
// A mixer's constant data: the group tree, the effects on each group, the snapshots with their values
// and transitions, the group and plugin effect names and the exposed parameters, read from the binary
// block a mixer asset carries. Every offset is a signed 64-bit count of bytes from the offset field's
// own position; the reader checks each offset, count and index against the block before anything uses
// it, so a damaged block is refused whole with one line saying why.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Effect types below 1: the mixer's own effects.
enum : int32_t
{
    kMixerEffectDuckVolume = -5,
    kMixerEffectReceive = -4,
    kMixerEffectSend = -3,
    kMixerEffectEmbeddedFader = -2,
    // 1 to 999: a kit DSP type; from here on: the plugin effect named by type - 1000.
    kMixerEffectFirstPlugin = 1000,
};

struct MixerGroupRecord
{
    int32_t parent = -1; // -1 for group 0
    int32_t volumeIndex = 0;
    int32_t pitchIndex = 0;
    bool mute = false;
    bool solo = false;
    bool bypassEffects = false;
};

struct MixerEffectRecord
{
    int32_t type = 0;
    int32_t group = 0;
    int32_t sendTarget = -1;
    int32_t wetLevelIndex = -1;
    int32_t dryScaleEffect = -1;
    bool bypass = false;
    // DSP parameter k takes value parameterIndexes[k].
    std::vector<int32_t> parameterIndexes;
};

struct MixerSnapshotRecord
{
    std::vector<float> values; // the mixer's value count of them
    int32_t transitionType = 0;
    // (value index, transition type) pairs that override the snapshot's type.
    std::vector<std::pair<int32_t, int32_t>> overrides;
};

struct MixerConstant
{
    // The smallest block: the header up to and including the exposed parameters' offset.
    static constexpr size_t kHeaderSize = 152;

    std::vector<MixerGroupRecord> groups;
    std::vector<std::array<uint32_t, 4>> groupGUIDs;
    std::vector<std::string> groupNames;
    std::vector<MixerEffectRecord> effects;
    uint32_t sideChainBufferCount = 0;
    std::vector<MixerSnapshotRecord> snapshots;
    std::vector<std::string> pluginNames;
    std::vector<int32_t> exposedValueIndexes;
    uint32_t valueCount = 0;

    // Fills `out` from `size` bytes at `data`; false with `error` set for a block that is too short, an
    // offset or count that leaves it, an index out of its range, a parent chain that does not end at
    // group 0, or a name without its terminator.
    static bool Read(const uint8_t* data, size_t size, MixerConstant& out, std::string& error);
};
