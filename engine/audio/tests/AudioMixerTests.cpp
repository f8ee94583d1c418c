// The mixer runtime's parts that stand without a kit, on synthetic constant blocks: the reader of the
// constant data and its refusals of damaged blocks, the values moving between snapshots, the dB
// conversion, and the mixer's own effects (fader and meter, ducking, send and receive).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/audio/mixer/AudioMixerConstant.h"
#include "engine/audio/mixer/AudioMixerEffects.h"
#include "engine/audio/mixer/AudioMixerValues.h"
#include "engine/audio/tests/MixerConstantWriter.h"

using mixer_test::MixerBlockWriter;

namespace
{
// Uses EXPECT, as a function that returns a value can't hold an ASSERT. A refused block therefore
// marks the test as failed but still hands a constant back, so callers check sizes with ASSERT
// before they index into it.
MixerConstant ReadOrFail(const std::vector<uint8_t>& bytes)
{
    MixerConstant constant;
    std::string error;
    EXPECT_TRUE(MixerConstant::Read(bytes.data(), bytes.size(), constant, error)) << error;
    return constant;
}

// Overwrites four bytes in little-endian order, lowest byte first: 0x7FFFFFF0 at offset 8 becomes
// F0 FF FF 7F in bytes 8 to 11. There is no bounds check, so `at + 4` must not pass the end of
// `bytes`.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(v >> (8 * i));
}
} // namespace

// Round trip through writer and reader. The results are compared with literals, which have to
// follow along when the values in SmallMixer change; the damage and transition tests below lean on
// the same numbers.
TEST(AudioMixerConstant, AWrittenBlockReadsBackWhole)
{
    const MixerConstant mixer = mixer_test::SmallMixer();
    const MixerConstant c = ReadOrFail(MixerBlockWriter().Write(mixer));
    ASSERT_EQ(c.groups.size(), 3u);
    EXPECT_EQ(c.groups[2].parent, 0);
    EXPECT_EQ(c.groups[1].volumeIndex, 2);
    EXPECT_EQ(c.groupGUIDs[2][3], 12u);
    EXPECT_EQ(c.groupNames[1], "Music");
    ASSERT_EQ(c.effects.size(), 3u);
    EXPECT_EQ(c.effects[0].type, 3);
    EXPECT_EQ(c.effects[0].parameterIndexes, std::vector<int32_t>{7});
    EXPECT_EQ(c.effects[2].sendTarget, 1);
    EXPECT_EQ(c.sideChainBufferCount, 1u);
    // Nine values make 0 to 8 the valid indexes, which is why the damage cases below use 9 as the
    // first index out of range.
    EXPECT_EQ(c.valueCount, 9u);
    ASSERT_EQ(c.snapshots.size(), 2u);
    EXPECT_EQ(c.snapshots[1].values[7], 1000.0f);
    EXPECT_EQ(c.snapshots[1].transitionType, 1);
    ASSERT_EQ(c.snapshots[1].overrides.size(), 1u);
    // The pair is a value index and the transition type that value takes instead of the snapshot's
    // own: value 7 switches by type 4 while the rest follow type 1.
    EXPECT_EQ(c.snapshots[1].overrides[0], std::make_pair(7, 4));
    EXPECT_EQ(c.exposedValueIndexes, std::vector<int32_t>{2});
}

// Each damage is refused whole with one line saying what is wrong, and nothing is read outside the block.
TEST(AudioMixerConstant, DamagedBlocksAreRefusedWithTheirReason)
{
    // A case damages the mixer in up to two places: `change` edits the structure before it is
    // written, `bytes` edits the finished block. Either may be null. `reason` need only occur
    // somewhere in the error text.
    struct Case
    {
        const char* name;
        std::function<void(MixerConstant&)> change;
        std::function<void(std::vector<uint8_t>&)> bytes;
        const char* reason;
    } cases[] = {
        {"a short header", nullptr, [](std::vector<uint8_t>& b) { b.resize(100); }, "shorter than its header"},
        {"no groups", [](MixerConstant& s) { s.groups.clear(); }, nullptr, "no groups"},
        {"no snapshots", [](MixerConstant& s) { s.snapshots.clear(); }, nullptr, "no snapshots"},
        {"group records past the end", nullptr, [](std::vector<uint8_t>& b) { PutU32(b, 8, 0x7FFFFFF0u); },
         "group records outside the block"},
        {"an offset before the block", nullptr, [](std::vector<uint8_t>& b)
         {
             // Low and high half of one 64-bit offset, together 0xFFFFFFFFFFFFFF00, which is -256
             // when taken as signed. Both halves are needed: the low one alone would give a large
             // positive offset.
             PutU32(b, 64, 0xFFFFFF00u);
             PutU32(b, 68, 0xFFFFFFFFu);
         },
         "snapshot records outside the block"},
        {"a count far beyond the block", nullptr, [](std::vector<uint8_t>& b) { PutU32(b, 24, 0x40000000u); },
         "effect records outside the block"},
        {"a parent out of range", [](MixerConstant& s) { s.groups[1].parent = 7; }, nullptr,
         "a group index out of range"},
        {"a negative parent", [](MixerConstant& s) { s.groups[2].parent = -1; }, nullptr,
         "a group index out of range"},
        {"a parent cycle", [](MixerConstant& s)
         {
             // Both parents are valid indexes, so a range check lets them through. Only following
             // the parents upward shows that 1 leads to 2 and back to 1 without reaching group 0.
             s.groups[1].parent = 2;
             s.groups[2].parent = 1;
         },
         nullptr, "a group that is its own ancestor"},
        {"a group its own parent", [](MixerConstant& s) { s.groups[1].parent = 1; }, nullptr,
         "a group that is its own ancestor"},
        {"a volume value out of range", [](MixerConstant& s) { s.groups[0].volumeIndex = 9; }, nullptr,
         "a group index out of range"},
        {"a send target out of range", [](MixerConstant& s) { s.effects[2].sendTarget = 3; }, nullptr,
         "an effect index out of range"},
        {"an effect on no group", [](MixerConstant& s) { s.effects[0].group = 3; }, nullptr,
         "an effect index out of range"},
        {"a parameter value out of range", [](MixerConstant& s) { s.effects[0].parameterIndexes = {9}; },
         nullptr, "an effect parameter of a value that does not exist"},
        {"an unknown effect type", [](MixerConstant& s) { s.effects[0].type = -1; }, nullptr,
         "an effect of an unknown type"},
        {"a plugin name that is not there", [](MixerConstant& s)
         {
             // The names are last in the block: the second one would start past its end.
             s.effects[0].type = 1001;
             s.pluginNames = {"Only One"};
             s.exposedValueIndexes.clear();
         },
         nullptr, "plugin effect names outside the block"},
        {"an override of no value", [](MixerConstant& s) { s.snapshots[1].overrides = {{9, 1}}; }, nullptr,
         "a transition override of a value that does not exist"},
        {"an exposed value out of range", [](MixerConstant& s) { s.exposedValueIndexes = {-2}; }, nullptr,
         "an exposed parameter of a value that does not exist"},
        {"a group name without its end", [](MixerConstant& s) { s.exposedValueIndexes.clear(); },
         [](std::vector<uint8_t>& b) { b.pop_back(); }, "group names outside the block"},
        {"a snapshot with fewer values", [](MixerConstant& s) { s.snapshots[1].values.resize(2); },
         [](std::vector<uint8_t>& b) { b.resize(b.size() - 4); }, "outside the block"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MixerConstant mixer = mixer_test::SmallMixer();
        if (c.change)
            c.change(mixer);
        // The writer has to put bad indexes into the block unchecked, since the refusal being
        // tested is the reader's.
        std::vector<uint8_t> bytes = MixerBlockWriter().Write(mixer);
        // Runs on the finished layout, so the fixed offsets in the cases hit the header fields
        // they mean. Shrinking a vector keeps its old allocation, and a read just past the new end
        // would go unnoticed there; hence the further copy below.
        if (c.bytes)
            c.bytes(bytes);
        // The block alone on the heap, so that a read past its end trips the address sanitizer.
        std::vector<uint8_t> exact(bytes.begin(), bytes.end());
        MixerConstant constant;
        std::string error;
        EXPECT_FALSE(MixerConstant::Read(exact.data(), exact.size(), constant, error));
        // `rfind` with position 0 can match only at the very start, so this demands the prefix at
        // the front, while the reason may stand anywhere after it.
        EXPECT_EQ(error.rfind("AudioMixer: damaged constant data: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(AudioMixerValues, TheDecibelConversionAndTheTransitionShares)
{
    // The -80 dB floor is exactly 0, not the 0.0001 that the formula 10^(dB / 20) would give, so a
    // fader at the bottom is truly silent.
    EXPECT_EQ(MixerDecibelsToGain(-80.0f), 0.0f);
    EXPECT_EQ(MixerDecibelsToGain(-200.0f), 0.0f);
    EXPECT_EQ(MixerDecibelsToGain(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_NEAR(MixerDecibelsToGain(-6.0f), 0.501f, 0.001f);
    EXPECT_NEAR(MixerDecibelsToGain(0.0f), 1.0f, 1e-4f);
    EXPECT_NEAR(MixerDecibelsToGain(6.0f), 1.995f, 0.005f);
    // The exponent is clamped to -127 to 127. At the upper end 2^127 is about 1.7e38 and still
    // fits a float, while 2^128 would be infinite.
    EXPECT_EQ(MixerFastExp2(-1000.0f), MixerFastExp2(-127.0f));
    // Levels far past any fader's range (a damaged mixer's) stay finite gains.
    EXPECT_EQ(MixerFastExp2(1000.0f), MixerFastExp2(127.0f));
    EXPECT_TRUE(std::isfinite(MixerFastExp2(127.0f)));
    EXPECT_TRUE(std::isfinite(MixerDecibelsToGain(4.85e24f)));
    EXPECT_EQ(MixerFastExp2(std::numeric_limits<float>::quiet_NaN()), MixerFastExp2(-127.0f));

    // The expected shares fit t for type 0, 3t² - 2t³ for type 1 (0.1875 - 0.03125 = 0.15625 at
    // 0.25), t² for type 2 and the square root for type 3. Type 4 jumps as soon as t is above 0,
    // type 5 only at 1, and the types outside 0 to 5 give 0.
    struct Case
    {
        int32_t type;
        float t;
        float share;
    } cases[] = {
        {0, 0.25f, 0.25f},  {1, 0.25f, 0.15625f}, {2, 0.5f, 0.25f}, {3, 0.25f, 0.5f},   {4, 0.0f, 0.0f},
        {4, 1e-6f, 1.0f},   {5, 0.999f, 0.0f},    {5, 1.0f, 1.0f},  {6, 0.5f, 0.0f},    {-1, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(MixerTransitionShare(c.type, c.t), c.share) << "type " << c.type << " at " << c.t;
}

// Values start at snapshot 0 with everything changed; a transition of 2 s with smooth step is at
// 0.15625 of the way after 0.5 s; a per-value override switches at its first step; an exposed value
// pins its value until it is released; only values that moved count as changed.
TEST(AudioMixerValues, ValuesMoveToTheSnapshotAlongItsTransition)
{
    const MixerConstant c = ReadOrFail(MixerBlockWriter().Write(mixer_test::SmallMixer()));
    MixerValues values;
    values.Init(c, 5);
    EXPECT_EQ(values.Snapshot(), 1) << "the start index is clamped to the snapshots";
    values.Init(c, 0);
    values.Update(c, 0.0f);
    for (int32_t i = 0; i < int32_t(c.valueCount); ++i)
        EXPECT_TRUE(values.Changed(i)) << i;
    EXPECT_EQ(values.Current()[0], 0.0f) << "snapshot 0's values at the start";
    // Change is judged against what was last marked as applied, so without this call the next
    // update would still report the starting values as changed.
    values.MarkApplied();
    values.Update(c, 0.0f);
    for (int32_t i = 0; i < int32_t(c.valueCount); ++i)
        EXPECT_FALSE(values.Changed(i)) << i;

    values.TransitionTo(1, 2.0f);
    values.Update(c, 0.5f);
    EXPECT_FLOAT_EQ(values.Progress(), 0.25f);
    // 0.5 s of 2 s is a progress of 0.25, whose smooth step share is 0.15625. Value 0 moves from 0
    // to -10 and so stands at -1.5625.
    EXPECT_FLOAT_EQ(values.Current()[0], -10.0f * 0.15625f);
    EXPECT_EQ(values.Current()[7], 1000.0f) << "switches at the start";
    EXPECT_EQ(values.Current()[1], 1.0f);
    EXPECT_FALSE(values.Changed(1)) << "equal values stay";
    EXPECT_TRUE(values.Changed(0));

    // The first argument is an index into the exposed parameters, not into the values: exposed 0
    // maps to value 2, where the result is read.
    values.SetExposed(0, -3.0f);
    values.Update(c, 0.0f);
    EXPECT_EQ(values.Current()[2], -3.0f);
    // Minus infinity is the mark that releases the pin, so it can't serve as a pinned level. Value
    // 2 then rejoins the transition, which ran on underneath and ends at 0.5 + 1.5 = 2 s on the
    // snapshot's -20.
    values.SetExposed(0, -std::numeric_limits<float>::infinity());
    values.Update(c, 1.5f);
    EXPECT_EQ(values.Progress(), 1.0f);
    EXPECT_EQ(values.Current()[2], -20.0f);

    // With direct targets set, TransitionTo restarts the clock from the current values but the
    // goal is `m_Target`, not snapshot 1. Value 0 goes from -10 toward 4 and after 1 s of 4 s is
    // at -6.5; smooth step would give -7.8125.
    values.m_DirectTarget = true;
    values.m_Target.assign(c.valueCount, 4.0f);
    values.TransitionTo(1, 4.0f);
    values.Update(c, 1.0f);
    EXPECT_FLOAT_EQ(values.Current()[0], -10.0f + (4.0f + 10.0f) * 0.25f) << "linear toward the targets";
}

TEST(AudioMixerEffects, TheFaderRampsItsGainMetersAndCountsDown)
{
    MixerFaderState state;
    state.Init(48000.0f);
    // Each coefficient is a per-step factor at 48000 steps a second: the RMS smoothing leaves 1 %
    // of an old level after 0.3 s, the peak falls to a tenth in 1.7 s, the held peak drops 10 dB a
    // second, and the hold lasts 2 s.
    EXPECT_FLOAT_EQ(state.rmsCoefficient, 1.0f - std::pow(0.01f, 1.0f / (0.3f * 48000.0f)));
    EXPECT_FLOAT_EQ(state.peakDecay, std::pow(0.1f, 1.0f / (1.7f * 48000.0f)));
    EXPECT_FLOAT_EQ(state.heldDecay, std::pow(10.0f, -0.5f / 48000.0f));
    EXPECT_EQ(state.holdLength, 96000u);

    const std::vector<float> in(8, 1.0f); // 4 stereo frames
    std::vector<float> out(8, 0.0f);
    state.currentGain = 1.0f;
    state.targetGain = 0.5f;
    state.Process(in.data(), out.data(), 4, 2);
    EXPECT_EQ(out, in) << "without the gain flag the input passes";
    state.flags = kMixerFaderApplyGain | kMixerFaderMeter | kMixerFaderWatchSuspend;
    state.countdown = 6;
    state.Process(in.data(), out.data(), 4, 2);
    // The step is (0.5 - 1) / 4 = -0.125 and is added before a frame is scaled, so the last frame
    // sits on the target. Starting at 0.875 also shows that the earlier pass without the gain flag
    // left the current gain at 1.
    const float ramp[] = {0.875f, 0.75f, 0.625f, 0.5f};
    for (int f = 0; f < 4; ++f)
    {
        EXPECT_FLOAT_EQ(out[size_t(f) * 2], ramp[f]) << f;
        EXPECT_FLOAT_EQ(out[size_t(f) * 2 + 1], ramp[f]) << f;
    }
    EXPECT_EQ(state.currentGain, 0.5f);
    EXPECT_EQ(state.countdown.load(), 2);
    EXPECT_GT(state.power.load(), 0.0f);
    EXPECT_NEAR(state.maxPeak, 0.875f, 1e-3f) << "the first frame's peak, decaying since";
    EXPECT_GT(state.maxRms, 0.0f);
    // The countdown runs in frames: 6 - 4 left 2, and 4 more must stop at 0 instead of going to
    // -2.
    state.Process(in.data(), out.data(), 4, 2);
    EXPECT_EQ(state.countdown.load(), 0) << "not below 0";
    // The current gain is still 0.5 here, yet the output equals the input from the first frame:
    // near unity there is no ramp up either.
    state.targetGain = 1.0005f;
    state.Process(in.data(), out.data(), 4, 2);
    EXPECT_EQ(out, in) << "a target within 0.001 of 1 passes the input";
}

// Without a side-chain signal the ducker applies only its make-up gain; a loud side-chain pulls the input
// down. A send adds its ramped level times its input to the side-chain; a receive adds the side-chain.
TEST(AudioMixerEffects, DuckingSendAndReceiveMeetInTheSideChain)
{
    const std::vector<float> in(512, 0.5f);
    std::vector<float> out(512, 0.0f);
    const std::vector<float> quiet(512, 0.0f), loud(512, 1.0f);
    MixerDuckState duck;
    duck.Process(in.data(), quiet.data(), out.data(), 256, 2, 48000.0f);
    EXPECT_FLOAT_EQ(out.back(), 0.5f);
    MixerDuckState ducked;
    // With no attack time, the 256 frames (about 5 ms) are enough for the gain to come down. The
    // next call uses an index that names no parameter and must leave the ducking intact.
    ducked.SetParameter(MixerDuckState::kAttackTime, 0.0f);
    ducked.SetParameter(42, 5.0f);
    ducked.Process(in.data(), loud.data(), out.data(), 256, 2, 48000.0f);
    EXPECT_LT(out.back(), 0.3f);
    EXPECT_LT(ducked.gain, 0.6f);

    std::vector<float> sideChain(8, 0.0f);
    std::vector<float> sent(8, 0.0f);
    const std::vector<float> signal(8, 1.0f);
    // The send keeps its ramp position in this variable and writes the reached level back, so it
    // has to live on from block to block.
    float level = 0.0f;
    MixerSendProcess(signal.data(), sent.data(), sideChain.data(), 4, 2, level, 1.0f);
    EXPECT_EQ(sent, signal);
    // The level climbs from 0 to 1 over 4 frames in steps of 0.25. Sample 0 belongs to the first
    // frame, sample 6 to the left side of the last.
    EXPECT_FLOAT_EQ(sideChain[0], 0.25f);
    EXPECT_FLOAT_EQ(sideChain[6], 1.0f);
    EXPECT_EQ(level, 1.0f);
    std::vector<float> received(8, 0.0f);
    // Has to follow the send, whose output it picks up: 1 + 0.25 in the first frame, 1 + 1 in the
    // last.
    MixerReceiveProcess(signal.data(), sideChain.data(), received.data(), 4, 2);
    EXPECT_FLOAT_EQ(received[0], 1.25f);
    EXPECT_FLOAT_EQ(received[7], 2.0f);
}
