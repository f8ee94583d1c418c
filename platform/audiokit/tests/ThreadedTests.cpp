// Releases of sounds, groups and units while the kit's mixer thread runs: run under AddressSanitizer
// and ThreadSanitizer, no callback may run after its unit's release returned.
#include "platform/audiokit/AudioKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{

// ---- threaded mixing

TEST(AudioKitThreaded, ReleasesDuringThreadedMixing)
{
    FMOD::System* s = nullptr;
    ASSERT_EQ(FMOD::System_Create(&s), FMOD_OK);
    ASSERT_EQ(s->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    ASSERT_EQ(s->init(64, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof info;
    info.numchannels = 1;
    info.defaultfrequency = 48000;
    info.format = FMOD_SOUND_FORMAT_PCM16;
    info.length = 48000 * 2;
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
        if (i % 3 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(snd->release(), FMOD_OK);
        if (i % 10 == 9)
        {
            ASSERT_EQ(g->release(), FMOD_OK);
        }
        bool playing = true;
        EXPECT_EQ(ch->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    }
    unsigned hi = 0, lo = 0;
    ASSERT_EQ(s->getDSPClock(&hi, &lo), FMOD_OK);
    EXPECT_GT(lo, 0u) << "the mixer thread ran";
    ASSERT_EQ(s->release(), FMOD_OK);
}

// ---- releases while the mixer thread runs

std::atomic<int> g_lateReads{0};
struct Tracked
{
    std::atomic<bool> released{false};
};

FMOD_RESULT trackedRead(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int, int outch)
{
    auto* t = static_cast<Tracked*>(state->plugindata);
    if (t->released.load())
        g_lateReads.fetch_add(1);
    for (unsigned i = 0; i < length * unsigned(outch); ++i)
        out[i] = in[i] * 0.5f;
    return FMOD_OK;
}

FMOD_RESULT trackedCreate(FMOD_DSP_STATE* state)
{
    void* user = nullptr;
    reinterpret_cast<FMOD::DSP*>(state->instance)->getUserData(&user);
    state->plugindata = user;
    return FMOD_OK;
}

TEST(AudioKitDspThreaded, NoCallbackAfterRelease)
{
    FMOD::System* s = nullptr;
    ASSERT_EQ(FMOD::System_Create(&s), FMOD_OK);
    ASSERT_EQ(s->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    ASSERT_EQ(s->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    FMOD::ChannelGroup* g = nullptr;
    ASSERT_EQ(s->createChannelGroup("fx", &g), FMOD_OK);
    std::vector<Tracked> tracked(200);
    g_lateReads.store(0);
    for (int i = 0; i < 200; ++i)
    {
        FMOD_DSP_DESCRIPTION d{};
        d.create = trackedCreate;
        d.read = trackedRead;
        d.userdata = &tracked[std::size_t(i)];
        FMOD::DSP* dsp = nullptr;
        ASSERT_EQ(s->createDSP(&d, &dsp), FMOD_OK);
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
        tracked[std::size_t(i)].released.store(true);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g_lateReads.load(), 0);
    ASSERT_EQ(s->release(), FMOD_OK);
}

} // namespace
