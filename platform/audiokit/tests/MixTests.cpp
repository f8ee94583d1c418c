// End-to-end checks of the mixed output, read back through the capture output.
#include "platform/audiokit/tests/KitFixture.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <pthread.h>
#include <thread>
#include <vector>

namespace
{

using audiokit_test::KitTest;
using audiokit_test::makeWav;
using audiokit_test::tone;

class AudioKitMix : public KitTest
{
protected:
    FMOD::Channel* play(FMOD::Sound* s, float volume = 1.0f)
    {
        FMOD::Channel* ch = nullptr;
        EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, true, &ch), FMOD_OK);
        EXPECT_EQ(ch->setVolume(volume), FMOD_OK);
        EXPECT_EQ(ch->setPaused(false), FMOD_OK);
        return ch;
    }

    // Frequency from the interpolated positive-going zero crossings of frames [from, to).
    static double frequency(const std::vector<float>& v, std::size_t from, std::size_t to, int rate = 48000)
    {
        double first = -1, last = -1;
        int n = 0;
        for (std::size_t i = from + 1; i < to; ++i)
        {
            if (v[i - 1] < 0.0f && v[i] >= 0.0f)
            {
                double t = double(i - 1) + double(-v[i - 1]) / double(v[i] - v[i - 1]);
                if (first < 0)
                    first = t;
                last = t;
                ++n;
            }
        }
        return n > 1 ? double(n - 1) * rate / (last - first) : 0.0;
    }

    // Level of what is left after the best-fitting sinusoid of frequency `hz`, relative to the signal.
    static double residualDb(const std::vector<float>& v, std::size_t from, std::size_t to, double hz,
                             int rate = 48000)
    {
        double cc = 0, ss = 0, cs = 0, vc = 0, vs = 0, vv = 0;
        for (std::size_t i = from; i < to; ++i)
        {
            double w = 2 * M_PI * hz * double(i) / rate, c = std::cos(w), s = std::sin(w);
            cc += c * c;
            ss += s * s;
            cs += c * s;
            vc += v[i] * c;
            vs += v[i] * s;
            vv += double(v[i]) * v[i];
        }
        double det = cc * ss - cs * cs;
        double a = (vc * ss - vs * cs) / det, b = (vs * cc - vc * cs) / det;
        double res = 0;
        for (std::size_t i = from; i < to; ++i)
        {
            double w = 2 * M_PI * hz * double(i) / rate;
            double e = v[i] - (a * std::cos(w) + b * std::sin(w));
            res += e * e;
        }
        return 10 * std::log10(res / vv);
    }
};

TEST_F(AudioKitMix, CentredCosineAtHalfVolume)
{
    init();
    FMOD::Sound* s = load(tone(1000, 0.5, 48000, 48000), 1, 48000, FMOD_DEFAULT, 16, false);
    play(s, 0.5f);
    auto out = render(48000);
    // 0.5 amplitude x 0.5 volume x 0.7071 centre: RMS 0.125, -18.06 dBFS on each side.
    EXPECT_NEAR(rmsDb(side(out, 0)), -18.06, 0.1);
    EXPECT_NEAR(rmsDb(side(out, 1)), -18.06, 0.1);
}

TEST_F(AudioKitMix, DspClockStartAndEndAtTheExactSample)
{
    for (unsigned long long start : {0ull, (1ull << 32) - 26000})
    {
        SCOPED_TRACE(start);
        FMOD::Testing::setStartClock(system, start);
        init();
        FMOD::Sound* s = load(std::vector<float>(96000, 0.25f), 1, 48000);
        unsigned hi = 0, lo = 0;
        ASSERT_EQ(system->getDSPClock(&hi, &lo), FMOD_OK);
        unsigned long long now = (unsigned long long)hi << 32 | lo;
        ASSERT_EQ(now, start);
        FMOD::Channel* ch = nullptr;
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, true, &ch), FMOD_OK);
        unsigned long long a = now + 24000, b = a + 4800;
        ASSERT_EQ(ch->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, unsigned(a >> 32), unsigned(a)), FMOD_OK);
        ASSERT_EQ(ch->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, unsigned(b >> 32), unsigned(b)), FMOD_OK);
        ASSERT_EQ(ch->setPaused(false), FMOD_OK);
        auto left = side(render(40960), 0);
        std::size_t firstOn = SIZE_MAX, lastOn = 0, count = 0;
        for (std::size_t i = 0; i < left.size(); ++i)
            if (left[i] != 0.0f)
            {
                firstOn = std::min(firstOn, i);
                lastOn = i;
                ++count;
            }
        EXPECT_EQ(firstOn, 24000u);
        EXPECT_EQ(lastOn, 28799u);
        EXPECT_EQ(count, 4800u);
        ASSERT_EQ(system->update(), FMOD_OK);
        bool playing = true;
        EXPECT_EQ(ch->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE) << "the end time ends the channel";

        // A start already past plays from the next block on.
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, true, &ch), FMOD_OK);
        ASSERT_EQ(ch->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, unsigned(a >> 32), unsigned(a)), FMOD_OK);
        ASSERT_EQ(ch->setPaused(false), FMOD_OK);
        auto next = side(render(1024), 0);
        EXPECT_EQ(next[0], 0.25f * 0.70710677f);
        EXPECT_EQ(next[1023], 0.25f * 0.70710677f);
        ASSERT_EQ(system->close(), FMOD_OK);
    }
}

TEST_F(AudioKitMix, ResamplesA441ToneCleanly)
{
    init();
    FMOD::Sound* s = load(tone(1000, 0.5, 44100, 44100), 1, 44100);
    FMOD::Channel* ch = play(s);
    auto left = side(render(48000), 0);
    EXPECT_NEAR(frequency(left, 1000, 47000), 1000.0, 1.0);
    EXPECT_LT(residualDb(left, 1000, 47000, 1000.0), -60.0);
    (void)ch;
}

TEST_F(AudioKitMix, DoubleFrequencyDoublesPitchAndHalvesTheLength)
{
    init();
    FMOD::Sound* s = load(tone(1000, 0.5, 44100, 44100), 1, 44100);
    FMOD::Channel* ch = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, true, &ch), FMOD_OK);
    ASSERT_EQ(ch->setFrequency(88200.0f), FMOD_OK);
    ASSERT_EQ(ch->setPaused(false), FMOD_OK);
    auto left = side(render(48000), 0);
    EXPECT_NEAR(frequency(left, 500, 23000), 2000.0, 1.0);
    std::size_t last = 0;
    for (std::size_t i = 0; i < left.size(); ++i)
        if (left[i] != 0.0f)
            last = i;
    EXPECT_NEAR(double(last), 24000.0, 1024.0);
}

TEST_F(AudioKitMix, NegativeFrequencyPlaysBackwards)
{
    init();
    // A chirp rising from 200 Hz to 2000 Hz: backwards, its pitch falls.
    std::vector<float> chirp(48000);
    for (std::size_t i = 0; i < chirp.size(); ++i)
    {
        double t = double(i) / 48000;
        chirp[i] = float(0.5 * std::sin(2 * M_PI * (200 * t + 900 * t * t)));
    }
    FMOD::Sound* s = load(chirp, 1, 48000);
    FMOD::Channel* ch = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, true, &ch), FMOD_OK);
    ASSERT_EQ(ch->setFrequency(-48000.0f), FMOD_OK);
    ASSERT_EQ(ch->setPaused(false), FMOD_OK);
    auto left = side(render(48000), 0);
    double early = frequency(left, 0, 12000), late = frequency(left, 36000, 47000);
    EXPECT_GT(early, 1500.0);
    EXPECT_LT(late, 500.0);
}

TEST_F(AudioKitMix, LoopsKeepTheirPeriod)
{
    init();
    std::vector<float> ramp(1000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i + 1) / 1000.0f;
    FMOD::Sound* s = load(ramp, 1, 48000, FMOD_LOOP_NORMAL);
    play(s);
    auto left = side(render(480000), 0); // 10 s
    std::size_t bad = 0;
    for (std::size_t i = 0; i + 1000 < left.size(); ++i)
        bad += left[i] != left[i + 1000] ? 1 : 0;
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(left[999], 0.70710677f);
    ASSERT_EQ(system->close(), FMOD_OK);

    // Loop points 100 to 899: after the first pass the period is 800 frames, inside the points.
    init();
    s = load(ramp, 1, 48000, FMOD_LOOP_NORMAL);
    ASSERT_EQ(s->setLoopPoints(100, FMOD_TIMEUNIT_PCM, 899, FMOD_TIMEUNIT_PCM), FMOD_OK);
    play(s);
    left = side(render(480000), 0);
    bad = 0;
    for (std::size_t i = 900; i + 800 < left.size(); ++i)
    {
        bad += left[i] != left[i + 800] ? 1 : 0;
        bad += left[i] < 0.101f * 0.7071f || left[i] > 0.9f * 0.7072f ? 1 : 0;
    }
    EXPECT_EQ(bad, 0u);
}

// At the output rate a mono voice is heard frame for frame: each output frame is the sound's frame times
// the voice's left and right gains, bit for bit, through a loop's wrap in the middle of a block and up
// to the end of a one-shot sound.
TEST_F(AudioKitMix, AtTheOutputRateEachFrameIsTheSoundsFrameTimesItsGains)
{
    struct Case
    {
        const char* name;
        FMOD_MODE mode;
        float pan, volume;
    };
    const Case cases[] = {
        {"looping, left of centre", FMOD_LOOP_NORMAL, -0.4f, 0.8f},
        {"looping, right", FMOD_LOOP_NORMAL, 0.9f, 1.0f},
        {"one shot", FMOD_DEFAULT, 0.25f, 0.5f},
    };
    // 1500 frames of uneven 16-bit values (as the kit reads them): the loop wraps inside the second block.
    std::vector<float> frames(1500);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = float(int(i * 7919 % 65535) - 32767) / 32768.0f;
    std::vector<float> written(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        written[i] = frames[i] * 32768.0f / 32767.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        init();
        FMOD::Sound* s = load(written, 1, 48000, c.mode, 16, false);
        FMOD::Channel* ch = play(s, c.volume);
        ASSERT_EQ(ch->setPan(c.pan), FMOD_OK);
        const float angle = (c.pan + 1.0f) * 0.785398163f;
        const float tl = std::cos(angle) * c.volume, tr = std::sin(angle) * c.volume;
        const auto out = render(4096);
        std::size_t bad = 0;
        for (std::size_t i = 0; i < 4096; ++i)
        {
            const bool heard = c.mode == FMOD_LOOP_NORMAL || i < frames.size();
            const float x = heard ? frames[i % frames.size()] : 0.0f;
            bad += out[2 * i] != x * tl || out[2 * i + 1] != x * tr ? 1 : 0;
        }
        EXPECT_EQ(bad, 0u);
        ASSERT_EQ(system->close(), FMOD_OK);
    }
}

// Which frames of a 1000-frame ramp whose frame k holds (k + 1) / 1000 were heard (-1: silence).
std::vector<long> rampFrames(const std::vector<float>& left)
{
    std::vector<long> f(left.size());
    for (std::size_t i = 0; i < left.size(); ++i)
        f[i] = std::lround(double(left[i]) / 0.70710677 * 1000.0) - 1;
    return f;
}

// Appends frames a to b inclusive, counting up or down.
void run(std::vector<long>& v, long a, long b)
{
    for (long k = a;; k += a <= b ? 1 : -1)
    {
        v.push_back(k);
        if (k == b)
            break;
    }
}

TEST_F(AudioKitMix, TwoWayLoopsAndLoopCounts)
{
    struct Case
    {
        const char* what;
        FMOD_MODE mode;
        unsigned loopStart, loopEnd;
        int count;                  // -2: not set
        bool backwards;             // negative frequency
        std::vector<long> expected; // then silence, unless it repeats to the end
        bool repeats;               // expected's tail after the first pass repeats: `period` frames
        std::size_t period;
    };
    std::vector<long> bidi, bidiTwice, normalOnce, once, bidiBack;
    run(bidi, 0, 999);
    for (int i = 0; i < 6; ++i)
    {
        run(bidi, 998, 0);
        run(bidi, 1, 999);
    }
    run(bidiTwice, 0, 899);
    run(bidiTwice, 898, 100);
    run(bidiTwice, 101, 999);
    run(normalOnce, 0, 899);
    run(normalOnce, 100, 999);
    run(once, 0, 999);
    run(bidiBack, 999, 100);
    run(bidiBack, 101, 999);
    for (int i = 0; i < 6; ++i)
    {
        run(bidiBack, 998, 100);
        run(bidiBack, 101, 999);
    }
    const Case cases[] = {
        {"two-way", FMOD_LOOP_BIDI, 0, 999, -2, false, bidi, true, 1998},
        {"two-way, two loops", FMOD_LOOP_BIDI, 100, 899, 2, false, bidiTwice, false, 0},
        {"plain, one loop", FMOD_LOOP_NORMAL, 100, 899, 1, false, normalOnce, false, 0},
        {"plain, no loop", FMOD_LOOP_NORMAL, 0, 999, 0, false, once, false, 0},
        {"off, count ignored", FMOD_LOOP_OFF, 0, 999, 3, false, once, false, 0},
        {"two-way backwards, endless", FMOD_LOOP_BIDI, 100, 999, -1, true, bidiBack, true, 1798},
    };
    std::vector<float> ramp(1000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i + 1) / 1000.0f;
    init();
    for (const Case& c : cases)
    {
        FMOD::Sound* s = load(ramp, 1, 48000, c.mode);
        ASSERT_EQ(s->setLoopPoints(c.loopStart, FMOD_TIMEUNIT_PCM, c.loopEnd, FMOD_TIMEUNIT_PCM), FMOD_OK);
        FMOD::Channel* ch = nullptr;
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, true, &ch), FMOD_OK);
        if (c.count != -2)
        {
            ASSERT_EQ(ch->setLoopCount(c.count), FMOD_OK);
        }
        if (c.backwards)
        {
            ASSERT_EQ(ch->setFrequency(-48000.0f), FMOD_OK);
        }
        ASSERT_EQ(ch->setPaused(false), FMOD_OK);
        auto heard = rampFrames(side(render(1024 * 14), 0));
        std::size_t bad = 0, firstBad = SIZE_MAX;
        for (std::size_t i = 0; i < heard.size(); ++i)
        {
            long want = -1;
            if (i < c.expected.size())
                want = c.expected[i];
            else if (c.repeats)
                want = c.expected[c.expected.size() - c.period + (i - c.expected.size()) % c.period];
            if (heard[i] != want)
            {
                ++bad;
                firstBad = std::min(firstBad, i);
            }
        }
        EXPECT_EQ(bad, 0u) << c.what << ", first at frame " << firstBad;
        ASSERT_EQ(system->update(), FMOD_OK);
        bool playing = false;
        EXPECT_EQ(ch->isPlaying(&playing), c.repeats ? FMOD_OK : FMOD_ERR_INVALID_HANDLE) << c.what;
        if (c.repeats)
        {
            ASSERT_EQ(ch->stop(), FMOD_OK);
        }
        ASSERT_EQ(s->release(), FMOD_OK);
    }
}

TEST_F(AudioKitMix, GroupsMultiplyAndMute)
{
    init();
    FMOD::Sound* s = load(tone(1000, 0.5, 48000, 48000), 1, 48000);
    FMOD::ChannelGroup *outer = nullptr, *inner = nullptr, *master = nullptr;
    ASSERT_EQ(system->createChannelGroup("outer", &outer), FMOD_OK);
    ASSERT_EQ(system->createChannelGroup("inner", &inner), FMOD_OK);
    ASSERT_EQ(outer->addGroup(inner), FMOD_OK);
    ASSERT_EQ(system->getMasterChannelGroup(&master), FMOD_OK);
    FMOD::ChannelGroup* parent = nullptr;
    ASSERT_EQ(inner->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, outer);
    ASSERT_EQ(outer->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, master);
    EXPECT_EQ(inner->addGroup(outer), FMOD_ERR_INVALID_PARAM) << "no cycles";
    ASSERT_EQ(outer->setVolume(0.5f), FMOD_OK);
    ASSERT_EQ(inner->setVolume(0.5f), FMOD_OK);

    FMOD::Channel* plain = play(s);
    double reference = rmsDb(side(render(4096), 0), 1024);
    ASSERT_EQ(plain->setChannelGroup(inner), FMOD_OK);
    // The groups had carried nothing, so their gains hold from the first frame of the move.
    EXPECT_NEAR(rmsDb(side(render(4096), 0)) - reference, -12.04, 0.05);
    // addGroup re-parents: under the master directly only the inner group's 0.5 is left.
    ASSERT_EQ(master->addGroup(inner), FMOD_OK);
    render(1024);
    EXPECT_NEAR(rmsDb(side(render(4096), 0)) - reference, -6.02, 0.05);

    ASSERT_EQ(inner->setMute(true), FMOD_OK);
    render(1024);
    auto muted = render(4096);
    for (float x : muted)
        ASSERT_EQ(x, 0.0f);
    ASSERT_EQ(inner->setMute(false), FMOD_OK);
    // Group pitch scales the channel's frequency.
    ASSERT_EQ(inner->setPitch(2.0f), FMOD_OK);
    render(1024);
    auto fast = side(render(8192), 0);
    EXPECT_NEAR(frequency(fast, 0, fast.size()), 2000.0, 2.0);
}

// A group's gain change ramps over a block so that a sound playing through it does not click; a group
// that has carried nothing takes its new gain at once, so a group silenced as a sound starts through it
// lets none of the sound through (the engine mutes through group volumes).
TEST_F(AudioKitMix, AGroupsGainRampsOnlyOnceItHasCarriedSound)
{
    init();
    FMOD::Sound* s = load(std::vector<float>(48000, 0.5f), 1, 48000);
    const float level = 0.5f * 0.70710677f; // a side of the centred mono sound
    const struct
    {
        const char* what;
        bool playingBefore; // a sound was already playing through the group
        bool nested;        // the change is on the parent of the sound's group
        bool mute;          // setMute(true) instead of setVolume(0)
    } cases[] = {
        {"volume 0 as the sound starts", false, false, false},
        {"mute as the sound starts", false, false, true},
        {"the parent's volume 0 as the sound starts", false, true, false},
        {"volume 0 while a sound plays", true, false, false},
        {"mute while a sound plays", true, false, true},
    };
    for (const auto& c : cases)
    {
        FMOD::ChannelGroup *parent = nullptr, *group = nullptr;
        ASSERT_EQ(system->createChannelGroup("parent", &parent), FMOD_OK);
        ASSERT_EQ(system->createChannelGroup("group", &group), FMOD_OK);
        ASSERT_EQ(parent->addGroup(group), FMOD_OK);
        FMOD::ChannelGroup* changed = c.nested ? parent : group;
        FMOD::Channel* ch = nullptr;
        if (c.playingBefore)
        {
            ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, true, &ch), FMOD_OK);
            ASSERT_EQ(ch->setChannelGroup(group), FMOD_OK);
            ASSERT_EQ(ch->setPaused(false), FMOD_OK);
            render(2048);
        }
        else
        {
            render(2048); // the groups at full gain, carrying nothing
            ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, true, &ch), FMOD_OK);
            ASSERT_EQ(ch->setChannelGroup(group), FMOD_OK);
            ASSERT_EQ(ch->setPaused(false), FMOD_OK);
        }
        if (c.mute)
        {
            ASSERT_EQ(changed->setMute(true), FMOD_OK);
        }
        else
        {
            ASSERT_EQ(changed->setVolume(0.0f), FMOD_OK);
        }
        auto first = side(render(1024), 0);
        auto later = side(render(2048), 0);
        for (float x : later)
            ASSERT_EQ(x, 0.0f) << c.what << ": after the first block";
        if (c.playingBefore)
        {
            // Down from the level it played at to silence over the block, never up.
            EXPECT_NEAR(first[0], level, 0.001f) << c.what;
            EXPECT_LT(std::fabs(first[1023]), 0.001f) << c.what;
            for (std::size_t i = 1; i < first.size(); ++i)
                ASSERT_LE(first[i], first[i - 1]) << c.what << " at frame " << i;
        }
        else
        {
            for (std::size_t i = 0; i < first.size(); ++i)
                ASSERT_EQ(first[i], 0.0f) << c.what << ": heard at frame " << i;
        }
        ASSERT_EQ(ch->stop(), FMOD_OK);
        ASSERT_EQ(group->release(), FMOD_OK);
        ASSERT_EQ(parent->release(), FMOD_OK);
        render(1024);
    }
    // Back up from silence while a sound plays through the group: the ramp guards that way too.
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(system->createChannelGroup("group", &group), FMOD_OK);
    ASSERT_EQ(group->setVolume(0.0f), FMOD_OK);
    FMOD::Channel* ch = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, true, &ch), FMOD_OK);
    ASSERT_EQ(ch->setChannelGroup(group), FMOD_OK);
    ASSERT_EQ(ch->setPaused(false), FMOD_OK);
    for (float x : side(render(2048), 0))
        ASSERT_EQ(x, 0.0f);
    ASSERT_EQ(group->setVolume(1.0f), FMOD_OK);
    auto rising = side(render(1024), 0);
    EXPECT_LT(rising[0], 0.01f);
    EXPECT_NEAR(rising[1023], level, 0.001f);
    ASSERT_EQ(group->release(), FMOD_OK);
}

TEST_F(AudioKitMix, AWavInsideAFilePlaysItsSlice)
{
    init();
    auto wav = makeWav(std::vector<float>(2000, 0.5f), 1, 48000, 32, true);
    std::vector<unsigned char> file(777, 0x55);
    file.insert(file.end(), wav.begin(), wav.end());
    file.insert(file.end(), 333, 0xAA);
    std::string path = writeFile("pack.bin", file);
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof info;
    info.fileoffset = 777;
    info.length = unsigned(wav.size());
    FMOD::Sound* s = nullptr;
    ASSERT_EQ(system->createSound(path.c_str(), FMOD_DEFAULT, &info, &s), FMOD_OK);
    unsigned frames = 0;
    ASSERT_EQ(s->getLength(&frames, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(frames, 2000u);
    play(s);
    auto left = side(render(4096), 0);
    for (std::size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], i < 2000 ? 0.5f * 0.70710677f : 0.0f) << i;
}

// Reads whole frames, never more than 16384 bytes, of a rising count.
struct UserReads
{
    unsigned calls = 0;
    unsigned bad = 0;
    int16_t next = 0;
};
UserReads* g_reads = nullptr;

FMOD_RESULT userRead(FMOD_SOUND*, void* data, unsigned int length)
{
    ++g_reads->calls;
    if (length > 16384 || length % 4 != 0)
        ++g_reads->bad;
    auto* p = static_cast<int16_t*>(data);
    for (unsigned i = 0; i < length / 2; i += 2)
    {
        p[i] = p[i + 1] = g_reads->next;
        g_reads->next = int16_t(g_reads->next + 1);
    }
    return FMOD_OK;
}

TEST_F(AudioKitMix, UserSoundsAreAskedForWholeFrames)
{
    init();
    UserReads reads;
    g_reads = &reads;
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof info;
    info.numchannels = 2;
    info.defaultfrequency = 48000;
    info.format = FMOD_SOUND_FORMAT_PCM16;
    info.length = 10000 * 4 + 3; // a partial frame at the end is not asked for
    info.pcmreadcallback = userRead;
    FMOD::Sound* s = nullptr;
    ASSERT_EQ(system->createSound(nullptr, FMOD_OPENUSER, &info, &s), FMOD_OK);
    EXPECT_EQ(reads.bad, 0u);
    EXPECT_GE(reads.calls, 3u);
    EXPECT_EQ(reads.next, 10000);
    play(s);
    auto out = render(2048);
    EXPECT_EQ(out[2 * 1500], 1500.0f / 32768.0f);
    EXPECT_EQ(out[2 * 1500 + 1], 1500.0f / 32768.0f);
    g_reads = nullptr;
}

// A user stream: the read callback runs on the stream thread for whole frames (the first buffer at
// the open, on the caller's thread), and the start of play and every loop tell the set-position
// callback of the jump back to frame 0, so the output is the callback's count from 0 in each pass.
struct UserStreamSeen
{
    std::atomic<unsigned> offThreadReads{0};
    std::atomic<unsigned> bad{0};
    std::atomic<int> positions{0};
    std::atomic<unsigned> lastPosition{1};
    pthread_t caller{};
    int16_t next = 0;
};
UserStreamSeen* g_stream = nullptr;

FMOD_RESULT userStreamRead(FMOD_SOUND*, void* data, unsigned int length)
{
    if (!pthread_equal(pthread_self(), g_stream->caller))
        ++g_stream->offThreadReads;
    if (length > 16384 || length % 4 != 0)
        ++g_stream->bad;
    auto* p = static_cast<int16_t*>(data);
    for (unsigned i = 0; i < length / 2; i += 2)
    {
        p[i] = p[i + 1] = g_stream->next;
        g_stream->next = int16_t(g_stream->next + 1);
    }
    return FMOD_OK;
}

FMOD_RESULT userStreamSetPosition(FMOD_SOUND*, int, unsigned int position, FMOD_TIMEUNIT unit)
{
    if (unit == FMOD_TIMEUNIT_PCM)
    {
        g_stream->lastPosition = position;
        g_stream->next = int16_t(position); // the count starts over where the stream goes
    }
    ++g_stream->positions;
    return FMOD_OK;
}

TEST_F(AudioKitMix, UserStreamsReadOnTheStreamThreadAndLoopThroughTheirPositionCallback)
{
    init();
    UserStreamSeen seen;
    seen.caller = pthread_self();
    g_stream = &seen;
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof info;
    info.numchannels = 2;
    info.defaultfrequency = 48000;
    info.format = FMOD_SOUND_FORMAT_PCM16;
    info.length = 3000 * 4;
    info.pcmreadcallback = userStreamRead;
    info.pcmsetposcallback = userStreamSetPosition;
    FMOD::Sound* s = nullptr;
    ASSERT_EQ(system->createSound(nullptr, FMOD_OPENUSER | FMOD_CREATESTREAM | FMOD_LOOP_NORMAL, &info, &s),
              FMOD_OK);
    unsigned frames = 0;
    ASSERT_EQ(s->getLength(&frames, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(frames, 3000u);
    play(s);
    // The stream thread keeps the ring ahead of the mixer; give it its polls between blocks.
    std::vector<float> left;
    for (int block = 0; block < 8; ++block)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto part = side(render(1024), 0);
        left.insert(left.end(), part.begin(), part.end());
    }
    for (std::size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], float(int16_t(i % 3000)) / 32768.0f) << i;
    EXPECT_GT(seen.offThreadReads.load(), 0u);
    EXPECT_EQ(seen.bad.load(), 0u);
    EXPECT_GE(seen.positions.load(), 2); // 8192 frames played of a 3000-frame loop
    EXPECT_EQ(seen.lastPosition.load(), 0u);
    s->release();
    g_stream = nullptr;
}

TEST(AudioKitSdl, DiskDeviceReceivesTheTone)
{
    auto path =
        std::filesystem::temp_directory_path() / ("audiokit-disk-" + std::to_string(::getpid()) + ".raw");
    FMOD::Testing::restartSdlAudio();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    FMOD::System* s = nullptr;
    ASSERT_EQ(FMOD::System_Create(&s), FMOD_OK);
    ASSERT_EQ(s->setOutput(FMOD_OUTPUTTYPE_SDL), FMOD_OK);
    int drivers = 0;
    ASSERT_EQ(s->getNumDrivers(&drivers), FMOD_OK);
    ASSERT_GE(drivers, 1);
    ASSERT_EQ(s->init(8, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    auto wav = makeWav(tone(1000, 0.5, 48000, 48000), 1, 48000, 32, true);
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof info;
    info.length = unsigned(wav.size());
    FMOD::Sound* snd = nullptr;
    ASSERT_EQ(s->createSound(reinterpret_cast<const char*>(wav.data()), FMOD_OPENMEMORY, &info, &snd),
              FMOD_OK);
    FMOD::Channel* ch = nullptr;
    ASSERT_EQ(s->playSound(FMOD_CHANNEL_FREE, snd, false, &ch), FMOD_OK);
    // The device plays in real time: the one-second tone ends after a second or more on a loaded machine.
    bool playing = true;
    EXPECT_TRUE(audiokit_test::waitUntil(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_EQ(s->update(), FMOD_OK);
            if (ch->isPlaying(&playing) != FMOD_OK)
                playing = false;
            return !playing;
        }));
    EXPECT_FALSE(playing);
    // The device still holds the last blocks the mixer handed it: the tone's end has reached the file
    // once more silence than the mixer's ring and the device's own buffer hold follows it.
    auto readRaw = [&path]
    {
        std::vector<float> raw;
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f)
            return raw;
        float buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, sizeof(float), 4096, f)) > 0)
            raw.insert(raw.end(), buf, buf + n);
        std::fclose(f);
        return raw;
    };
    EXPECT_TRUE(audiokit_test::waitUntil(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const std::vector<float> raw = readRaw();
            std::size_t frames = raw.size() / 2, silent = 0;
            while (silent < frames && raw[2 * (frames - 1 - silent)] == 0.0f)
                ++silent;
            return silent < frames && silent >= 8 * 1024;
        }))
        << "the tone's end never reached the device";
    ASSERT_EQ(s->release(), FMOD_OK);
    FMOD::Testing::restartSdlAudio();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");

    const std::vector<float> raw = readRaw();
    ASSERT_FALSE(raw.empty());
    std::remove(path.c_str());
    // The tone's frames are all there, with their level: 0.5 x 0.7071 gives -12.04 dBFS.
    std::size_t first = SIZE_MAX, last = 0;
    for (std::size_t i = 0; i < raw.size() / 2; ++i)
        if (raw[2 * i] != 0.0f)
        {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_NE(first, SIZE_MAX);
    EXPECT_NEAR(double(last - first + 1), 48000.0, 2.0);
    double sum = 0;
    for (std::size_t i = first; i <= last; ++i)
        sum += double(raw[2 * i]) * raw[2 * i];
    EXPECT_NEAR(10 * std::log10(sum / double(last - first + 1)), -12.04, 0.1);
}

TEST(AudioKitSdl, NoDevicesMeansNoDriversAndNoSoundStillStarts)
{
    FMOD::Testing::restartSdlAudio();
    setenv("SDL_AUDIODRIVER", "none", 1); // no such driver: SDL finds no device
    FMOD::System* s = nullptr;
    ASSERT_EQ(FMOD::System_Create(&s), FMOD_OK);
    ASSERT_EQ(s->setOutput(FMOD_OUTPUTTYPE_SDL), FMOD_OK);
    int drivers = -1;
    ASSERT_EQ(s->getNumDrivers(&drivers), FMOD_OK);
    EXPECT_EQ(drivers, 0);
    ASSERT_EQ(s->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    ASSERT_EQ(s->init(8, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    ASSERT_EQ(s->release(), FMOD_OK);
    FMOD::Testing::restartSdlAudio();
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace
