// Releases of sounds, groups and units while the kit's mixer thread runs: run under AddressSanitizer
// and ThreadSanitizer, no callback may run after its unit's release returned.
#include "platform/audiokit/AudioKit.h"
#include "platform/audiokit/AudioKitTesting.h"
#include "platform/audiokit/tests/KitFixture.h"
#include "platform/audiokit/tests/WavWriter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The record of a user sound of `seconds` of 16-bit samples at 48 kHz.
FMOD_CREATESOUNDEXINFO userSound(int channels, int seconds)
{
    // Value-initialised, so each field not set below is zero and the record has no read callback
    // until a caller adds one.
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof info;
    info.numchannels = channels;
    info.defaultfrequency = 48000;
    info.format = FMOD_SOUND_FORMAT_PCM16;
    // The length is in bytes, not frames: 48000 frames times 2 bytes times the channels times the
    // seconds. One second of mono gives 96000, one second of stereo 192000.
    info.length = unsigned(48000 * 2 * channels * seconds);
    return info;
}

// ---- threaded mixing

TEST(AudioKitThreaded, ReleasesDuringThreadedMixing)
{
    FMOD::System* s = nullptr;
    ASSERT_EQ(FMOD::System_Create(&s), FMOD_OK);
    ASSERT_EQ(s->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    ASSERT_EQ(s->init(64, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    FMOD_CREATESOUNDEXINFO info = userSound(1, 1);
    // Lives across passes: made when i % 10 is 0 and released when it is 9, so ten sounds share
    // each group. 200 is a multiple of ten, so pass 199 releases the last one and none is left
    // over.
    FMOD::ChannelGroup* g = nullptr;
    for (int i = 0; i < 200; ++i)
    {
        FMOD::Sound* snd = nullptr;
        ASSERT_EQ(s->createSound(nullptr, FMOD_OPENUSER, &info, &snd), FMOD_OK);
        if (i % 10 == 0)
        {
            ASSERT_EQ(s->createChannelGroup("g", &g), FMOD_OK);
        }
        FMOD::Channel* ch = nullptr;
        ASSERT_EQ(s->playSound(FMOD_CHANNEL_FREE, snd, false, &ch), FMOD_OK);
        ASSERT_EQ(ch->setChannelGroup(g), FMOD_OK);
        // Only every third pass pauses, so some sounds are released straight after they start and
        // others once the mixer has had time to take them up.
        if (i % 3 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The sound goes while its channel still plays it. That must end the channel too, which is
        // why the handle is expected to be invalid below.
        ASSERT_EQ(snd->release(), FMOD_OK);
        if (i % 10 == 9)
        {
            ASSERT_EQ(g->release(), FMOD_OK);
        }
        bool playing = true;
        EXPECT_EQ(ch->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    }
    // Without this check the test could pass with a mixer that never ran, and the releases would
    // have raced with nothing.
    unsigned hi = 0, lo = 0;
    ASSERT_EQ(s->getDSPClock(&hi, &lo), FMOD_OK);
    EXPECT_GT(lo, 0u) << "the mixer thread ran";
    ASSERT_EQ(s->release(), FMOD_OK);
}

// ---- releases while the mixer thread runs

std::atomic<int> g_lateReads{0};
// Links one unit to the test that releases it: the test thread sets the flag, the mixer thread
// reads it in trackedRead. It is atomic so that the flag is not itself a data race, and it has to
// outlive the unit that points to it.
struct Tracked
{
    std::atomic<bool> released{false};
};

// Runs on the mixer thread, and halves the signal so that the unit does real work on both buffers.
// `in` is indexed like `out`, so it has to hold length * outch samples too: 1024 frames of stereo
// touch 2048 of each.
FMOD_RESULT trackedRead(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int, int outch)
{
    // The cast holds only while the unit's create callback puts the description's user data, a
    // Tracked, into the state.
    auto* t = static_cast<Tracked*>(state->plugindata);
    // A late call is counted rather than asserted here; the test thread checks the total once the
    // mixer has had time to run on.
    if (t->released.load())
        g_lateReads.fetch_add(1);
    for (unsigned i = 0; i < length * unsigned(outch); ++i)
        out[i] = in[i] * 0.5f;
    return FMOD_OK;
}

// Gives the unit the address of `t`, so `t` must stay in place and alive as long as the unit can
// run. A failed creation is reported with EXPECT, since ASSERT cannot be used in a function that
// returns a value; the caller then sees the failure through the pointer.
FMOD::DSP* makeTracked(FMOD::System* s, Tracked& t)
{
    FMOD_DSP_DESCRIPTION d{};
    d.create = audiokit_test::userDataAsState;
    d.read = trackedRead;
    d.userdata = &t;
    FMOD::DSP* dsp = nullptr;
    EXPECT_EQ(s->createDSP(&d, &dsp), FMOD_OK);
    return dsp;
}

TEST(AudioKitDspThreaded, NoCallbackAfterRelease)
{
    FMOD::System* s = nullptr;
    ASSERT_EQ(FMOD::System_Create(&s), FMOD_OK);
    ASSERT_EQ(s->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    ASSERT_EQ(s->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    FMOD::ChannelGroup* g = nullptr;
    ASSERT_EQ(s->createChannelGroup("fx", &g), FMOD_OK);
    // Sized once and never grown, because the units keep pointers to the elements; a Tracked holds
    // an atomic and could not be moved anyway.
    std::vector<Tracked> tracked(200);
    // The counter is shared by the tests in this program, so each test that uses it starts it from
    // zero.
    g_lateReads.store(0);
    for (int i = 0; i < 200; ++i)
    {
        FMOD::DSP* dsp = makeTracked(s, tracked[std::size_t(i)]);
        ASSERT_NE(dsp, nullptr);
        // Odd passes put the unit in the group's effect chain, even passes play it as a source on
        // a channel of its own, so both ways a unit can be run are released.
        if (i % 2)
        {
            ASSERT_EQ(g->addDSP(dsp, nullptr), FMOD_OK);
        }
        else
        {
            ASSERT_EQ(s->playDSP(FMOD_CHANNEL_FREE, dsp, false, nullptr), FMOD_OK);
        }
        if (i % 4 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(dsp->release(), FMOD_OK);
        // Set only after release has returned. Set any earlier, it would also count a callback
        // that merely overlaps the release, which is allowed.
        tracked[std::size_t(i)].released.store(true);
    }
    // Keeps the mixer running past the last release, so that a late callback has time to show up
    // before the count is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g_lateReads.load(), 0);
    ASSERT_EQ(s->release(), FMOD_OK);
}

TEST(AudioKitDspThreaded, NoCallbackAfterAnAddedInputIsCutOrReleased)
{
    FMOD::System* s = nullptr;
    ASSERT_EQ(FMOD::System_Create(&s), FMOD_OK);
    ASSERT_EQ(s->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    ASSERT_EQ(s->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    FMOD::ChannelGroup* g = nullptr;
    ASSERT_EQ(s->createChannelGroup("fx", &g), FMOD_OK);
    // One for each of the 100 inputs, and the last, at index 100, for the target they feed. The
    // target's flag is never set, so its own reads are not counted.
    std::vector<Tracked> tracked(101);
    g_lateReads.store(0);
    auto make = [&](Tracked& t) { return makeTracked(s, t); };
    FMOD::DSP* target = make(tracked[100]);
    ASSERT_EQ(g->addDSP(target, nullptr), FMOD_OK);
    for (int i = 0; i < 100; ++i)
    {
        Tracked& t = tracked[std::size_t(i)];
        FMOD::DSP* dsp = make(t);
        ASSERT_EQ(target->addInput(dsp, nullptr), FMOD_OK);
        if (i % 4 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Odd passes raise the flag after the cut and before the release, so the cut alone must
        // stop the callbacks. Even passes release a unit that is still connected, so there the
        // release must do it.
        if (i % 2)
        {
            // Cut, it is no longer run even while it lives.
            ASSERT_EQ(dsp->disconnectAll(false, true), FMOD_OK);
            t.released.store(true);
            ASSERT_EQ(dsp->release(), FMOD_OK);
        }
        else
        {
            ASSERT_EQ(dsp->release(), FMOD_OK);
            t.released.store(true);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g_lateReads.load(), 0);
    ASSERT_EQ(target->release(), FMOD_OK);
    ASSERT_EQ(s->release(), FMOD_OK);
}

// ---- releases while the device takes no blocks

TEST(AudioKitThreaded, ReleasesReturnWhileTheDeviceTakesNoBlocks)
{
    FMOD::System* s = nullptr;
    ASSERT_EQ(FMOD::System_Create(&s), FMOD_OK);
    ASSERT_EQ(s->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    ASSERT_EQ(s->init(8, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    g_lateReads.store(0);
    Tracked chained, played;
    auto make = [&](Tracked& t) { return makeTracked(s, t); };
    FMOD::ChannelGroup* g = nullptr;
    ASSERT_EQ(s->createChannelGroup("g", &g), FMOD_OK);
    FMOD::DSP* onGroup = make(chained);
    ASSERT_EQ(g->addDSP(onGroup, nullptr), FMOD_OK);
    FMOD::DSP* source = make(played);
    ASSERT_EQ(s->playDSP(FMOD_CHANNEL_FREE, source, false, nullptr), FMOD_OK);
    FMOD_CREATESOUNDEXINFO info = userSound(1, 1);
    FMOD::Sound* snd = nullptr;
    // Looped, so that the one-second sound cannot run out before the thread below sets its
    // channel's volume and expects success.
    ASSERT_EQ(s->createSound(nullptr, FMOD_OPENUSER | FMOD_LOOP_NORMAL, &info, &snd), FMOD_OK);
    FMOD::Channel* ch = nullptr;
    ASSERT_EQ(s->playSound(FMOD_CHANNEL_FREE, snd, false, &ch), FMOD_OK);
    ASSERT_EQ(ch->setChannelGroup(g), FMOD_OK);
    // Waits for at least three more blocks, for example from 5 to 8, so that the mixer is really
    // running the units and the channel before it is held.
    const auto blocks = FMOD::Testing::mixedBlocks(s);
    ASSERT_TRUE(audiokit_test::waitUntil([&] { return FMOD::Testing::mixedBlocks(s) > blocks + 2; }));

    // The device stops asking for blocks: the releases return all the same, and what the queued
    // commands still name stays in memory until the mixer has applied them.
    FMOD::Testing::holdMixing(s, true);
    std::atomic<bool> done{false};
    // The calls run on a second thread so that one that blocks shows as a timeout in the test
    // thread instead of hanging it. They use EXPECT, because a failed ASSERT would leave the
    // lambda before `done` is set and look like a blocked release.
    std::thread main([&] {
        EXPECT_EQ(onGroup->setBypass(true), FMOD_OK);
        EXPECT_EQ(onGroup->remove(), FMOD_OK);
        EXPECT_EQ(onGroup->release(), FMOD_OK);
        // From here on the mixer must not call the unit again, including when it resumes and works
        // through the commands queued during the hold.
        chained.released.store(true);
        EXPECT_EQ(source->release(), FMOD_OK);
        played.released.store(true);
        EXPECT_EQ(ch->setVolume(0.5f), FMOD_OK);
        EXPECT_EQ(snd->release(), FMOD_OK);
        EXPECT_EQ(g->setVolume(0.5f), FMOD_OK);
        EXPECT_EQ(g->release(), FMOD_OK);
        done.store(true);
    });
    EXPECT_TRUE(audiokit_test::waitUntil([&] { return done.load(); }, 10.0)) << "a release waited for the device";
    // Lifted before the join: if a release did wait for the mixer, joining first would never end.
    FMOD::Testing::holdMixing(s, false);
    main.join();
    // Counted anew after the hold, so the three further blocks are ones mixed with the releases
    // already queued. Only then does the late-read count say anything about them.
    const auto resumed = FMOD::Testing::mixedBlocks(s);
    ASSERT_TRUE(audiokit_test::waitUntil([&] { return FMOD::Testing::mixedBlocks(s) > resumed + 2; }));
    ASSERT_EQ(s->update(), FMOD_OK);
    EXPECT_EQ(g_lateReads.load(), 0);
    ASSERT_EQ(s->release(), FMOD_OK);
}

// ---- built-in effects changed, reset, moved and released while the mixer thread runs them

TEST(AudioKitEffectThreaded, ParametersChangeWhileMixing)
{
    FMOD::System* s = nullptr;
    ASSERT_EQ(FMOD::System_Create(&s), FMOD_OK);
    ASSERT_EQ(s->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    ASSERT_EQ(s->init(8, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    FMOD::ChannelGroup *a = nullptr, *b = nullptr;
    ASSERT_EQ(s->createChannelGroup("a", &a), FMOD_OK);
    ASSERT_EQ(s->createChannelGroup("b", &b), FMOD_OK);
    FMOD_CREATESOUNDEXINFO info = userSound(2, 1);
    info.pcmreadcallback = [](FMOD_SOUND*, void* data, unsigned int bytes) {
        // Writes bytes / 2 samples, between -10000 and 9999. Sample 1 is 7919 - 10000 = -2081;
        // sample 3 is 23757 % 20000 - 10000 = -6243.
        auto* samples = static_cast<int16_t*>(data);
        for (unsigned i = 0; i < bytes / 2; ++i)
            samples[i] = int16_t((i * 7919u) % 20000u) - 10000; // a rough, loud signal
        return FMOD_RESULT(FMOD_OK);
    };
    FMOD::Sound* snd = nullptr;
    ASSERT_EQ(s->createSound(nullptr, FMOD_OPENUSER | FMOD_LOOP_NORMAL, &info, &snd), FMOD_OK);
    FMOD::Channel* ch = nullptr;
    ASSERT_EQ(s->playSound(FMOD_CHANNEL_FREE, snd, false, &ch), FMOD_OK);
    ASSERT_EQ(ch->setChannelGroup(a), FMOD_OK);
    const FMOD_DSP_TYPE types[] = {FMOD_DSP_TYPE_LOWPASS, FMOD_DSP_TYPE_HIGHPASS, FMOD_DSP_TYPE_ECHO,
                                   FMOD_DSP_TYPE_DISTORTION, FMOD_DSP_TYPE_CHORUS, FMOD_DSP_TYPE_SFXREVERB};
    // The sound plays in group a. Odd rounds start the units there and move them to b at step 11;
    // even rounds start them in b and move them into a. Each round thus runs the effects both with
    // the sound's signal and without it.
    for (int round = 0; round < 30; ++round)
    {
        std::vector<FMOD::DSP*> units;
        for (FMOD_DSP_TYPE type : types)
        {
            FMOD::DSP* dsp = nullptr;
            ASSERT_EQ(s->createDSPByType(type, &dsp), FMOD_OK);
            ASSERT_EQ((round % 2 ? a : b)->addDSP(dsp, nullptr), FMOD_OK);
            units.push_back(dsp);
        }
        for (int step = 0; step < 20; ++step)
        {
            for (FMOD::DSP* dsp : units)
            {
                int n = 0;
                ASSERT_EQ(dsp->getNumParameters(&n), FMOD_OK);
                // Walks the parameters in turn: with 3 of them, step 7 changes index 1. Each type
                // in the list must have at least one parameter, or this divides by zero.
                const int index = step % n;
                float v = 0;
                ASSERT_EQ(dsp->getParameter(index, &v, nullptr, 0), FMOD_OK);
                // Writes back the value just read, which keeps it in the parameter's range
                // whatever the type. What is exercised is the write meeting the mixer thread, not
                // a change in sound.
                ASSERT_EQ(dsp->setParameter(index, v), FMOD_OK);
                if (step == 7)
                {
                    ASSERT_EQ(dsp->reset(), FMOD_OK);
                }
                if (step == 11)
                {
                    // The unit stays bypassed across the move and is switched on again only once
                    // it is in the other group's chain.
                    ASSERT_EQ(dsp->setBypass(true), FMOD_OK);
                    ASSERT_EQ(dsp->remove(), FMOD_OK);
                    ASSERT_EQ((round % 2 ? b : a)->addDSP(dsp, nullptr), FMOD_OK);
                    ASSERT_EQ(dsp->setBypass(false), FMOD_OK);
                }
            }
            if (step % 5 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The units are still in a group's chain here, so each release also has to take its unit
        // out while the mixer may be running it.
        for (FMOD::DSP* dsp : units)
            ASSERT_EQ(dsp->release(), FMOD_OK);
    }
    ASSERT_EQ(snd->release(), FMOD_OK);
    ASSERT_EQ(s->release(), FMOD_OK);
}

// ---- stream moves while the mixer and stream threads run

TEST(AudioKitStreamThreaded, SetPositionWhileMixing)
{
    // The process id in the name keeps test processes that run at the same time from writing over
    // each other's file.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("audiokit-seek-" + std::to_string(::getpid()) + ".wav");
    // Two seconds of mono, 96000 samples, which is also the bound for the positions set below.
    std::vector<float> ramp(48000 * 2);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i % 1000) / 1000.0f;
    auto bytes = audiokit_test::makeWav(ramp, 1, 48000, 16, false);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    FMOD::System* s = nullptr;
    ASSERT_EQ(FMOD::System_Create(&s), FMOD_OK);
    ASSERT_EQ(s->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    ASSERT_EQ(s->init(8, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    FMOD::Sound* snd = nullptr;
    ASSERT_EQ(s->createStream(path.c_str(), FMOD_LOOP_NORMAL, nullptr, &snd), FMOD_OK);
    FMOD::Channel* ch = nullptr;
    ASSERT_EQ(s->playSound(FMOD_CHANNEL_FREE, snd, false, &ch), FMOD_OK);
    for (int i = 0; i < 100; ++i)
    {
        // Steps forward by 937 samples, up to 92763 on the last pass, so the remainder keeps the
        // position inside the file only if more passes are added.
        unsigned to = unsigned(i * 937) % 96000;
        ASSERT_EQ(ch->setPosition(to, FMOD_TIMEUNIT_PCM), FMOD_OK);
        unsigned at = 0;
        ASSERT_EQ(ch->getPosition(&at, FMOD_TIMEUNIT_PCM), FMOD_OK);
        // The position asked for must be reported at once and exactly, even though the mixer and
        // stream threads have yet to act on the move.
        EXPECT_EQ(at, to);
        if (i % 3 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (i % 10 == 0)
        {
            // Passes 0, 20, 40 and so on set endless looping, passes 10, 30 and so on three loops,
            // so the count changes while the stream is being moved. The last change, at pass 90,
            // leaves it at three.
            ASSERT_EQ(ch->setLoopCount(i % 20 ? 3 : -1), FMOD_OK);
        }
        ASSERT_EQ(s->update(), FMOD_OK);
    }
    bool playing = false;
    ASSERT_EQ(ch->isPlaying(&playing), FMOD_OK);
    // The last move lands 3237 samples, about 67 ms, before the end; the loops still to come keep
    // the channel playing even if that end is reached.
    EXPECT_TRUE(playing);
    ASSERT_EQ(snd->release(), FMOD_OK);
    ASSERT_EQ(s->release(), FMOD_OK);
    // Removed only after the sound and the system are released, since the stream reads from the
    // file while it plays.
    std::filesystem::remove(path);
}

} // namespace
