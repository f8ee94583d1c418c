// 3D roll-off, panning, spread and Doppler, and virtual voices, read back through the capture output.
#include "platform/audiokit/tests/KitFixture.h"

#include <map>

namespace
{

using audiokit_test::KitTest;
using audiokit_test::tone;

float g_rolloff = 1.0f;
int g_rolloffCalls = 0;
float rolloffAnswer(FMOD_CHANNEL*, float)
{
    ++g_rolloffCalls;
    return g_rolloff;
}

class AudioKitSpatial : public KitTest
{
protected:
    FMOD::Channel* play3D(FMOD_VECTOR pos, FMOD_VECTOR vel = {0, 0, 0})
    {
        if (!m_sound)
            m_sound = load(tone(1000, 0.5, 48000, 48000 * 2), 1, 48000, FMOD_3D | FMOD_LOOP_NORMAL);
        FMOD::Channel* ch = nullptr;
        EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, m_sound, true, &ch), FMOD_OK);
        EXPECT_EQ(ch->set3DAttributes(&pos, &vel), FMOD_OK);
        EXPECT_EQ(ch->setPaused(false), FMOD_OK);
        return ch;
    }

    // The level of each side once the last changes have settled.
    std::pair<double, double> levels()
    {
        EXPECT_EQ(system->update(), FMOD_OK);
        render(2048);
        auto out = render(9600);
        return {rmsDb(side(out, 0)), rmsDb(side(out, 1))};
    }

    FMOD::Sound* m_sound = nullptr;
};

TEST_F(AudioKitSpatial, RolloffCallbackScalesTheLevel)
{
    init();
    ASSERT_EQ(system->set3DRolloffCallback(rolloffAnswer), FMOD_OK);
    g_rolloff = 1.0f;
    g_rolloffCalls = 0;
    play3D({0, 0, 5});
    auto full = levels();
    EXPECT_EQ(g_rolloffCalls, 1) << "asked once per 3D channel and update";
    EXPECT_NEAR(full.first, full.second, 0.01) << "straight ahead is centred";
    g_rolloff = 0.5f;
    auto half = levels();
    EXPECT_NEAR(half.first - full.first, -6.02, 0.05);
    EXPECT_NEAR(half.second - full.second, -6.02, 0.05);
}

TEST_F(AudioKitSpatial, PanLevelAndSpreadPlaceTheSound)
{
    init();
    FMOD::Channel* ch = play3D({10, 0, 0}); // to the right of a listener facing +z
    auto right = levels();
    EXPECT_GT(right.second, right.first + 20.0);
    ASSERT_EQ(ch->set3DSpread(360.0f), FMOD_OK);
    auto spread = levels();
    EXPECT_NEAR(spread.first, spread.second, 0.1);
    ASSERT_EQ(ch->set3DSpread(0.0f), FMOD_OK);
    ASSERT_EQ(ch->set3DPanLevel(0.0f), FMOD_OK); // all 2D: centred again
    auto flat = levels();
    EXPECT_NEAR(flat.first, flat.second, 0.01);
    // The listener turned around: the sound is now on its left.
    FMOD_VECTOR back{0, 0, -1}, up{0, 1, 0};
    ASSERT_EQ(system->set3DListenerAttributes(0, nullptr, nullptr, &back, &up), FMOD_OK);
    ASSERT_EQ(ch->set3DPanLevel(1.0f), FMOD_OK);
    auto left = levels();
    EXPECT_GT(left.first, left.second + 20.0);
}

TEST_F(AudioKitSpatial, ApproachingSoundIsRaisedByDoppler)
{
    init();
    play3D({0, 0, 200}, {0, 0, -34}); // towards the listener at a tenth of the speed of sound
    ASSERT_EQ(system->update(), FMOD_OK);
    render(2048);
    auto left = side(render(48000), 0);
    double first = -1, last = -1;
    int n = 0;
    for (std::size_t i = 1; i < left.size(); ++i)
        if (left[i - 1] < 0.0f && left[i] >= 0.0f)
        {
            double t = double(i - 1) + double(-left[i - 1]) / double(left[i] - left[i - 1]);
            if (first < 0)
                first = t;
            last = t;
            ++n;
        }
    double hz = double(n - 1) * 48000.0 / (last - first);
    EXPECT_NEAR(hz / 1000.0, 340.0 / 306.0, 0.005 * 340.0 / 306.0);
}

std::map<FMOD_CHANNEL*, int> g_virtualCalls;
FMOD_RESULT countVirtual(FMOD_CHANNEL* ch, FMOD_CHANNEL_CALLBACKTYPE type, void* goingVirtual, void*)
{
    if (type == FMOD_CHANNEL_CALLBACKTYPE_VIRTUALVOICE && goingVirtual)
        g_virtualCalls[ch]++;
    return FMOD_OK;
}

TEST_F(AudioKitSpatial, VoicesBeyondTheSoftwareCountGoVirtualAndComeBackAdvanced)
{
    ASSERT_EQ(system->setSoftwareChannels(32), FMOD_OK);
    init(64);
    FMOD::Sound* s = load(tone(1000, 0.5, 48000, 48000 * 4), 1, 48000, FMOD_LOOP_NORMAL);
    std::vector<FMOD::Channel*> channels;
    g_virtualCalls.clear();
    for (int i = 0; i < 40; ++i)
    {
        FMOD::Channel* ch = nullptr;
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, true, &ch), FMOD_OK);
        ASSERT_EQ(ch->setPriority(i), FMOD_OK);
        ASSERT_EQ(ch->setVolume(0.01f), FMOD_OK);
        ASSERT_EQ(ch->setCallback(countVirtual), FMOD_OK);
        ASSERT_EQ(ch->setPaused(false), FMOD_OK);
        channels.push_back(ch);
    }
    ASSERT_EQ(system->update(), FMOD_OK);
    ASSERT_EQ(system->update(), FMOD_OK);
    std::vector<unsigned> at(40);
    for (int i = 0; i < 40; ++i)
    {
        bool virt = false;
        ASSERT_EQ(channels[std::size_t(i)]->isVirtual(&virt), FMOD_OK);
        EXPECT_EQ(virt, i >= 32) << i;
        EXPECT_EQ(g_virtualCalls[reinterpret_cast<FMOD_CHANNEL*>(channels[std::size_t(i)])], i >= 32 ? 1 : 0)
            << i;
    }
    render(4096);
    for (int i = 32; i < 40; ++i)
    {
        ASSERT_EQ(channels[std::size_t(i)]->getPosition(&at[std::size_t(i)], FMOD_TIMEUNIT_PCM), FMOD_OK);
    }
    render(4096);
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_EQ(channels[std::size_t(i)]->stop(), FMOD_OK);
    }
    ASSERT_EQ(system->update(), FMOD_OK);
    for (int i = 32; i < 40; ++i)
    {
        bool virt = true;
        ASSERT_EQ(channels[std::size_t(i)]->isVirtual(&virt), FMOD_OK);
        EXPECT_FALSE(virt) << i;
        unsigned now = 0;
        ASSERT_EQ(channels[std::size_t(i)]->getPosition(&now, FMOD_TIMEUNIT_PCM), FMOD_OK);
        EXPECT_EQ(now, at[std::size_t(i)] + 4096) << "a virtual voice goes on advancing";
    }
}

} // namespace
