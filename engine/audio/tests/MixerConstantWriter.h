#pragma once
// The mixer blocks the tests read: the engine's writer and a small mixer of every kind of part.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/mixer/AudioMixerConstant.h"
#include "engine/audio/mixer/AudioMixerConstantWriter.h"

namespace mixer_test
{
using ::MixerBlockWriter;

// A small mixer: master with two children (music, effects), one kit low-pass on music with its wet level
// and cutoff, a send from effects to a receive on master; two snapshots.
inline MixerConstant SmallMixer()
{
    MixerConstant mixer;
    mixer.groups = {{-1, 0, 1, false, false, false}, {0, 2, 3, false, false, false}, {0, 4, 5, false, false, false}};
    mixer.groupGUIDs = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    mixer.groupNames = {"Master", "Music", "Effects"};
    mixer.effects = {
        {3, 1, -1, 6, -1, false, {7}},
        {-4, 0, -1, -1, -1, false, {}},
        {-3, 2, 1, 8, -1, false, {}},
    };
    mixer.sideChainBufferCount = 1;
    mixer.snapshots = {
        {{0.0f, 1.0f, -6.0f, 1.0f, 0.0f, 1.0f, 0.0f, 5000.0f, -80.0f}, 0, {}},
        {{-10.0f, 1.0f, -20.0f, 1.0f, 0.0f, 2.0f, -3.0f, 1000.0f, 0.0f}, 1, {{7, 4}}},
    };
    mixer.valueCount = 9;
    mixer.exposedValueIndexes = {2};
    return mixer;
}
} // namespace mixer_test
