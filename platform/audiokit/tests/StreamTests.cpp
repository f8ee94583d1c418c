// Streams: sounds read by the stream thread while they play, read back through the capture output.
#include "platform/audiokit/tests/KitFixture.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <thread>

namespace
{

using audiokit_test::KitTest;
using audiokit_test::makeWav;
using audiokit_test::tone;
using audiokit_test::waitUntil;

class AudioKitStream : public KitTest
{
protected:
    FMOD::Sound* stream(const std::string& path, FMOD_MODE mode = FMOD_DEFAULT,
                        FMOD_CREATESOUNDEXINFO* info = nullptr)
    {
        FMOD::Sound* s = nullptr;
        EXPECT_EQ(system->createStream(path.c_str(), mode, info, &s), FMOD_OK);
        return s;
    }

    // Waits until the stream thread has filled half the buffer or reached the end; rendering before
    // that would hear the starved stream's silence.
    static void buffered(FMOD::Sound* s)
    {
        const bool filled = waitUntil(
            [s]
            {
                unsigned percent = 0;
                EXPECT_EQ(s->getOpenState(nullptr, &percent, nullptr), FMOD_OK);
                return percent >= 50;
            });
        EXPECT_TRUE(filled) << "the stream thread never filled its buffer";
    }

    std::vector<float> renderStream(FMOD::Sound* s, unsigned frames)
    {
        std::vector<float> out;
        while (out.size() < std::size_t(frames) * 2)
        {
            buffered(s);
            auto part = render(1024);
            out.insert(out.end(), part.begin(), part.end());
        }
        out.resize(std::size_t(frames) * 2);
        return out;
    }
};

TEST_F(AudioKitStream, PlaysLikeTheSampleAndEnds)
{
    init();
    std::vector<float> frames = tone(700, 0.4, 44100, 44100 * 3 * 2);
    for (std::size_t i = 1; i < frames.size(); i += 2)
        frames[i] *= -0.5f; // a different right side
    std::string path = writeFile("long.wav", makeWav(frames, 2, 44100, 16));
    FMOD::Sound* sample = nullptr;
    ASSERT_EQ(system->createSound(path.c_str(), FMOD_DEFAULT, nullptr, &sample), FMOD_OK);
    FMOD::Sound* s = stream(path);
    unsigned length = 0;
    ASSERT_EQ(s->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(length, 44100u * 3);
    FMOD::Channel* ch = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sample, false, &ch), FMOD_OK);
    auto expected = render(1024 * 144); // whole blocks: the stream starts where the sample did
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, false, &ch), FMOD_OK);
    auto got = renderStream(s, 1024 * 144);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        differ += got[i] != expected[i] ? 1 : 0;
    EXPECT_EQ(differ, 0u);
    ASSERT_EQ(system->update(), FMOD_OK);
    bool playing = true;
    EXPECT_EQ(ch->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE) << "the stream ended";
    // Played again, it starts over.
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, false, &ch), FMOD_OK);
    auto again = renderStream(s, 4096);
    for (std::size_t i = 0; i < again.size(); ++i)
        ASSERT_EQ(again[i], expected[i]) << i;
}

TEST_F(AudioKitStream, LoopsAndStarvesWithoutEnding)
{
    init();
    std::vector<float> ramp(1000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i + 1) / 1000.0f;
    std::string path = writeFile("ramp.wav", makeWav(ramp, 1, 48000, 32, true));
    FMOD::Sound* s = stream(path, FMOD_LOOP_NORMAL);
    FMOD::Channel* ch = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, false, &ch), FMOD_OK);
    auto left = side(renderStream(s, 48000), 0);
    std::size_t bad = 0;
    for (std::size_t i = 0; i + 1000 < left.size(); ++i)
        bad += left[i] != left[i + 1000] ? 1 : 0;
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(left[0], 0.001f * 0.70710677f);

    // With the reads held the stream runs dry: silence, no advance, no end; then it goes on.
    FMOD::Testing::holdStreamReads(system, true);
    std::vector<float> dry;
    bool starving = false;
    for (int i = 0; i < 40 && !starving; ++i)
    {
        auto part = side(render(1024), 0);
        dry.insert(dry.end(), part.begin(), part.end());
        ASSERT_EQ(s->getOpenState(nullptr, nullptr, &starving), FMOD_OK);
    }
    ASSERT_TRUE(starving);
    auto silent = side(render(4096), 0);
    for (float x : silent)
        ASSERT_EQ(x, 0.0f);
    ASSERT_EQ(system->update(), FMOD_OK);
    bool playing = false;
    ASSERT_EQ(ch->isPlaying(&playing), FMOD_OK);
    EXPECT_TRUE(playing);
    FMOD::Testing::holdStreamReads(system, false);
    auto resumed = side(renderStream(s, 4096), 0);
    // The ramp goes on where it stopped: the last heard value is followed by the next one.
    float lastHeard = 0;
    for (float x : dry)
        if (x != 0.0f)
            lastHeard = x;
    float firstAfter = 0;
    for (float x : resumed)
        if (x != 0.0f)
        {
            firstAfter = x;
            break;
        }
    float step = 0.001f * 0.70710677f;
    float expectedNext = lastHeard + step > 1.0f * 0.70710677f + 1e-6f ? step : lastHeard + step;
    EXPECT_NEAR(firstAfter, expectedNext, 1e-6f);
}

// A ramp whose value names its frame, so the heard samples tell which frames played.
std::vector<float> countingRamp(std::size_t frames)
{
    std::vector<float> v(frames);
    for (std::size_t i = 0; i < frames; ++i)
        v[i] = float(i + 1) / 65536.0f;
    return v;
}

long frameOf(float heard)
{
    return std::lround(double(heard) / 0.70710677 * 65536.0) - 1;
}

TEST_F(AudioKitStream, SetPositionMovesAStreamToTheFrame)
{
    init();
    std::string path = writeFile("count.wav", makeWav(countingRamp(60000), 1, 48000, 32, true));
    struct Case
    {
        FMOD_MODE mode;
        bool paused; // moved before it starts playing
        unsigned to;
        FMOD_TIMEUNIT unit;
        long frame;
    };
    const Case cases[] = {
        {FMOD_DEFAULT, false, 30000, FMOD_TIMEUNIT_PCM, 30000},
        {FMOD_DEFAULT, true, 500, FMOD_TIMEUNIT_MS, 24000},
        {FMOD_LOOP_NORMAL, false, 58000, FMOD_TIMEUNIT_PCM, 58000},
    };
    for (const Case& c : cases)
    {
        FMOD::Sound* s = stream(path, c.mode);
        FMOD::Channel* ch = nullptr;
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, c.paused, &ch), FMOD_OK);
        if (!c.paused)
        {
            renderStream(s, 4096);
        }
        ASSERT_EQ(ch->setPosition(c.to, c.unit), FMOD_OK);
        unsigned at = 0;
        ASSERT_EQ(ch->getPosition(&at, FMOD_TIMEUNIT_PCM), FMOD_OK);
        EXPECT_EQ(long(at), c.frame);
        if (c.paused)
        {
            ASSERT_EQ(ch->setPaused(false), FMOD_OK);
        }
        // Silence while the ring refills, then every frame from the asked one on, in order.
        std::vector<float> left;
        waitUntil(
            [&]
            {
                left = side(render(1024), 0);
                return left.front() != 0.0f;
            });
        auto more = side(renderStream(s, 8192), 0);
        left.insert(left.end(), more.begin(), more.end());
        ASSERT_NE(left.front(), 0.0f);
        std::size_t bad = 0;
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            long want = (c.frame + long(i)) % 60000;
            if (!(c.mode & FMOD_LOOP_NORMAL) && c.frame + long(i) >= 60000)
                want = -1; // ended: silence
            bad += (want < 0 ? left[i] != 0.0f : frameOf(left[i]) != want) ? 1 : 0;
        }
        EXPECT_EQ(bad, 0u) << "moved to " << c.frame;
        ASSERT_EQ(ch->getPosition(&at, FMOD_TIMEUNIT_PCM), FMOD_OK);
        EXPECT_EQ(long(at), (c.frame + long(left.size())) % 60000);
        EXPECT_EQ(ch->setPosition(60000, FMOD_TIMEUNIT_PCM), FMOD_ERR_INVALID_POSITION);
        // Played again, the stream starts over from its first frame.
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, false, &ch), FMOD_OK);
        auto again = side(renderStream(s, 1024), 0);
        EXPECT_EQ(frameOf(again[0]), 0);
        EXPECT_EQ(frameOf(again[1023]), 1023);
        ASSERT_EQ(s->release(), FMOD_OK);
    }
}

TEST_F(AudioKitStream, LoopModeSetOnTheChannelStartsAndStopsLooping)
{
    init();
    std::string path = writeFile("count.wav", makeWav(countingRamp(1000), 1, 48000, 32, true));
    struct Case
    {
        FMOD_MODE opened, set;
        bool loops;
    };
    for (const Case& c :
         {Case{FMOD_LOOP_NORMAL, FMOD_LOOP_OFF, false}, Case{FMOD_DEFAULT, FMOD_LOOP_NORMAL, true}})
    {
        FMOD::Sound* s = stream(path, c.opened);
        for (int play = 0; play < 2; ++play)
        {
            FMOD::Channel* ch = nullptr;
            ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, true, &ch), FMOD_OK);
            if (play == 0)
            {
                ASSERT_EQ(ch->setMode(c.set), FMOD_OK);
            }
            ASSERT_EQ(ch->setPaused(false), FMOD_OK);
            auto left = side(renderStream(s, 4096), 0);
            // The first play follows the channel's mode, the second the sound's again.
            bool loops = play == 0 ? c.loops : !c.loops;
            std::size_t bad = 0;
            for (std::size_t i = 0; i < left.size(); ++i)
            {
                long want = loops || i < 1000 ? long(i % 1000) : -1;
                bad += (want < 0 ? left[i] != 0.0f : frameOf(left[i]) != want) ? 1 : 0;
            }
            EXPECT_EQ(bad, 0u) << "opened " << c.opened << ", play " << play;
            ASSERT_EQ(system->update(), FMOD_OK);
            bool playing = false;
            EXPECT_EQ(ch->isPlaying(&playing), loops ? FMOD_OK : FMOD_ERR_INVALID_HANDLE);
        }
        ASSERT_EQ(s->release(), FMOD_OK);
    }
}

TEST_F(AudioKitStream, LoopCountEndsAStreamAfterItsLoops)
{
    init();
    std::string path = writeFile("count.wav", makeWav(countingRamp(1000), 1, 48000, 32, true));
    for (int count : {0, 2})
    {
        FMOD::Sound* s = stream(path, FMOD_LOOP_NORMAL);
        FMOD::Channel* ch = nullptr;
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, true, &ch), FMOD_OK);
        ASSERT_EQ(ch->setLoopCount(count), FMOD_OK);
        ASSERT_EQ(ch->setPaused(false), FMOD_OK);
        auto left = side(renderStream(s, 4096), 0);
        std::size_t bad = 0;
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            long want = i < std::size_t(1000 * (count + 1)) ? long(i % 1000) : -1;
            bad += (want < 0 ? left[i] != 0.0f : frameOf(left[i]) != want) ? 1 : 0;
        }
        EXPECT_EQ(bad, 0u) << count << " loops";
        ASSERT_EQ(system->update(), FMOD_OK);
        bool playing = false;
        EXPECT_EQ(ch->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE) << "ended after " << count << " loops";
        ASSERT_EQ(s->release(), FMOD_OK);
    }
}

// Looping switched on past the loop end, then a loop count set before the stream thread re-read the ring:
// the play goes round from the switch (frame 2048 is frame 1048 of the loop 1000..1999), makes its one
// loop and plays on through the frames after the loop end to the end of the sound.
TEST_F(AudioKitStream, ALoopCountSetRightAfterLoopingWasSwitchedOnKeepsTheGoingRound)
{
    init();
    std::string path = writeFile("count.wav", makeWav(countingRamp(3000), 1, 48000, 32, true));
    FMOD::Sound* s = stream(path, FMOD_LOOP_OFF);
    ASSERT_EQ(s->setLoopPoints(1000, FMOD_TIMEUNIT_PCM, 1999, FMOD_TIMEUNIT_PCM), FMOD_OK);
    FMOD::Channel* ch = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, false, &ch), FMOD_OK);
    renderStream(s, 2048);
    FMOD::Testing::holdStreamReads(system, true);
    ASSERT_EQ(ch->setMode(FMOD_LOOP_NORMAL), FMOD_OK);
    ASSERT_EQ(ch->setLoopCount(1), FMOD_OK);
    // The loop count reaches the mixer while the stream thread is still held: a unit's removal applies
    // the commands queued so far.
    FMOD_DSP_DESCRIPTION d{};
    FMOD::DSP* unit = nullptr;
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(system->createDSP(&d, &unit), FMOD_OK);
    ASSERT_EQ(system->getMasterChannelGroup(&master), FMOD_OK);
    ASSERT_EQ(master->addDSP(unit, nullptr), FMOD_OK);
    ASSERT_EQ(unit->release(), FMOD_OK);
    FMOD::Testing::holdStreamReads(system, false);
    auto left = side(renderStream(s, 4096), 0);
    std::size_t bad = 0, first = left.size();
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        // The rest of the loop, the one loop more, the frames after the loop end, then silence.
        const long want = i < 952    ? long(1048 + i)
                          : i < 1952 ? long(1000 + i - 952)
                          : i < 2952 ? long(2000 + i - 1952)
                                     : -1;
        const bool wrong = want < 0 ? left[i] != 0.0f : frameOf(left[i]) != want;
        if (wrong && first == left.size())
            first = i;
        bad += wrong ? 1 : 0;
    }
    EXPECT_EQ(bad, 0u) << "first at " << first;
    ASSERT_EQ(s->release(), FMOD_OK);
}

// File callbacks whose reads answer "not ready" while the test says so.
std::atomic<bool> g_notReady{false};
FMOD_RESULT cbOpen(const char* name, int, unsigned int* size, void** handle, void**)
{
    FILE* f = std::fopen(name, "rb");
    if (!f)
        return FMOD_ERR_FILE_NOTFOUND;
    std::fseek(f, 0, SEEK_END);
    *size = unsigned(std::ftell(f));
    std::fseek(f, 0, SEEK_SET);
    *handle = f;
    return FMOD_OK;
}
FMOD_RESULT cbClose(void* handle, void*)
{
    std::fclose(static_cast<FILE*>(handle));
    return FMOD_OK;
}
FMOD_RESULT cbRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    *read = 0;
    if (g_notReady.load())
        return FMOD_ERR_NOTREADY;
    *read = unsigned(std::fread(buffer, 1, size, static_cast<FILE*>(handle)));
    return *read < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}
FMOD_RESULT cbSeek(void* handle, unsigned int pos, void*)
{
    return std::fseek(static_cast<FILE*>(handle), long(pos), SEEK_SET) == 0 ? FMOD_OK
                                                                            : FMOD_ERR_FILE_COULDNOTSEEK;
}

// The file callbacks above with the given read.
FMOD_CREATESOUNDEXINFO callbackFileInfo(FMOD_FILE_READCALLBACK read)
{
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof info;
    info.useropen = cbOpen;
    info.userclose = cbClose;
    info.userread = read;
    info.userseek = cbSeek;
    return info;
}

TEST_F(AudioKitStream, AReadThatIsNotReadyStarvesButNeverEnds)
{
    init();
    std::string path = writeFile("tone.wav", makeWav(tone(500, 0.5, 48000, 48000, 0.1), 1, 48000, 16));
    FMOD_CREATESOUNDEXINFO info = callbackFileInfo(cbRead);
    FMOD::Sound* s = stream(path, FMOD_DEFAULT, &info);
    FMOD::Channel* ch = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, false, &ch), FMOD_OK);
    g_notReady.store(true);
    auto first = render(48000); // runs dry after the first buffer
    ASSERT_EQ(system->update(), FMOD_OK);
    bool playing = false;
    ASSERT_EQ(ch->isPlaying(&playing), FMOD_OK);
    EXPECT_TRUE(playing);
    bool starving = false;
    ASSERT_EQ(s->getOpenState(nullptr, nullptr, &starving), FMOD_OK);
    EXPECT_TRUE(starving);
    g_notReady.store(false);
    auto rest = renderStream(s, 48000 * 2);
    std::size_t heard = 0;
    for (std::size_t i = 0; i < first.size(); i += 2)
        heard += first[i] != 0.0f ? 1 : 0;
    for (std::size_t i = 0; i < rest.size(); i += 2)
        heard += rest[i] != 0.0f ? 1 : 0;
    EXPECT_NEAR(double(heard), 48000.0, 48000.0 * 0.01) << "every frame is heard once";
}

} // namespace

namespace
{

// File callbacks over a file that is still arriving: reads stop at the bytes that are there and answer
// the end of the file when they give fewer than asked, as a download's reads do while it runs.
std::atomic<std::size_t> g_arrived{0};
FMOD_RESULT arrivingRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    FILE* f = static_cast<FILE*>(handle);
    const long at = std::ftell(f);
    const std::size_t there = g_arrived.load();
    const std::size_t left = std::size_t(at) < there ? there - std::size_t(at) : 0;
    *read = unsigned(std::fread(buffer, 1, std::min<std::size_t>(size, left), f));
    return *read < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

// A short read that ends before the file's size starves the stream instead of ending it, and a frame
// the read cut in two is heard whole once the rest arrives: the sound plays every frame once, in order.
TEST_F(AudioKitStream, AnEndOfFileBeforeTheFilesSizeStarvesAndResumes)
{
    init();
    const std::size_t frames = 24000;
    std::vector<float> samples(frames * 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.25f + float(i % 97) / 512.0f; // never 0: silence is told apart
    const std::vector<unsigned char> wav = makeWav(samples, 2, 48000, 32, true);
    const std::string path = writeFile("arriving.wav", wav);
    const std::size_t head = wav.size() - samples.size() * sizeof(float);
    g_arrived.store(head + 1000 * 8 + 3); // the last frame cut after 3 of its 8 bytes
    FMOD_CREATESOUNDEXINFO info = callbackFileInfo(arrivingRead);
    FMOD::Sound* s = stream(path, FMOD_DEFAULT, &info);
    ASSERT_NE(s, nullptr);
    FMOD::Channel* ch = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, false, &ch), FMOD_OK);
    auto first = render(4096); // past the frames that are there
    ASSERT_EQ(system->update(), FMOD_OK);
    bool playing = false;
    ASSERT_EQ(ch->isPlaying(&playing), FMOD_OK) << "the stream ended at the bytes that had arrived";
    EXPECT_TRUE(playing);
    bool starving = false;
    ASSERT_EQ(s->getOpenState(nullptr, nullptr, &starving), FMOD_OK);
    EXPECT_TRUE(starving);
    g_arrived.store(wav.size());
    auto rest = renderStream(s, unsigned(frames));
    std::vector<float> heard;
    for (const auto* part : {&first, &rest})
        for (std::size_t i = 0; i + 1 < part->size(); i += 2)
            if ((*part)[i] != 0.0f || (*part)[i + 1] != 0.0f)
                heard.insert(heard.end(), {(*part)[i], (*part)[i + 1]});
    ASSERT_EQ(heard.size(), samples.size());
    for (std::size_t i = 0; i < heard.size(); ++i)
        ASSERT_NEAR(heard[i], samples[i], 1e-6f) << "frame " << i / 2;
}

// A float WAV as damage leaves it: a tone with infinities, a NaN and values near the end of the float
// range among its samples. They are written as raw bits: the writer holds its input to full scale.
std::vector<unsigned char> damagedFloatWav(int channels, int frames)
{
    std::vector<float> samples = tone(440, 0.5, 48000, channels * frames);
    auto wav = makeWav(samples, channels, 48000, 32, true);
    const float bad[] = {INFINITY, -INFINITY, NAN, 1.4e38f, -3.0e38f, 2.5f, INFINITY, 1.0e37f};
    constexpr std::size_t kData = 44; // the writer's data chunk starts here
    for (std::size_t k = 0; k < std::size(bad); ++k)
    {
        const std::size_t sample = std::size_t(channels) * (2000 + 2500 * k) + k % std::size_t(channels);
        std::memcpy(&wav[kData + 4 * sample], &bad[k], 4);
    }
    return wav;
}

// Damaged samples are held at the decoder: the mix stays finite and within full scale, the effects on
// the master group are not left holding a NaN (the next sound is heard), and the file sounds the same
// played as a sample and as a stream.
TEST_F(AudioKitStream, ADamagedFloatWavPlaysFiniteAndAlikeAsASampleAndAsAStream)
{
    init();
    constexpr int kFrames = 24000;
    FMOD::Sound* clean = nullptr;
    ASSERT_EQ(system->createSound(
                  writeFile("clean.wav", makeWav(tone(5000, 0.5, 48000, 8192), 1, 48000, 16)).c_str(),
                  FMOD_DEFAULT, nullptr, &clean),
              FMOD_OK);
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(system->getMasterChannelGroup(&master), FMOD_OK);
    for (int channels : {1, 2})
    {
        SCOPED_TRACE(channels == 1 ? "mono" : "stereo");
        const std::string path =
            writeFile("damaged" + std::to_string(channels) + ".wav", damagedFloatWav(channels, kFrames));
        const struct
        {
            const char* what;
            FMOD_DSP_TYPE effect;
        } cases[] = {
            {"no effect", FMOD_DSP_TYPE_UNKNOWN},
            {"low-pass", FMOD_DSP_TYPE_LOWPASS},
            {"high-pass", FMOD_DSP_TYPE_HIGHPASS},
            {"reverb", FMOD_DSP_TYPE_SFXREVERB},
        };
        std::vector<float> asSample;
        for (const auto& c : cases)
        {
            FMOD::DSP* dsp = nullptr;
            if (c.effect != FMOD_DSP_TYPE_UNKNOWN)
            {
                ASSERT_EQ(system->createDSPByType(c.effect, &dsp), FMOD_OK) << c.what;
                ASSERT_EQ(master->addDSP(dsp, nullptr), FMOD_OK) << c.what;
            }
            FMOD::Sound* sample = nullptr;
            ASSERT_EQ(system->createSound(path.c_str(), FMOD_DEFAULT, nullptr, &sample), FMOD_OK);
            FMOD::Channel* ch = nullptr;
            ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sample, false, &ch), FMOD_OK);
            auto heard = render(1024 * 24); // the whole sound and a little silence after it
            ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, clean, false, &ch), FMOD_OK);
            auto after = render(4096);
            std::size_t bad = 0;
            float loudest = 0.0f;
            for (const auto* part : {&heard, &after})
                for (float x : *part)
                {
                    bad += std::isfinite(x) ? 0 : 1;
                    loudest = std::isfinite(x) ? std::max(loudest, std::fabs(x)) : loudest;
                }
            EXPECT_EQ(bad, 0u) << c.what << ": samples that are not numbers";
            if (c.effect == FMOD_DSP_TYPE_UNKNOWN)
            {
                EXPECT_LE(loudest, 1.0f) << c.what;
                asSample = heard;
            }
            // The clean tone after it comes through at its level (0.5 at the centre: -6 dB a side, less
            // what the filter takes away).
            EXPECT_GT(rmsDb(side(after, 0), 1024), -20.0) << c.what;
            ASSERT_EQ(system->update(), FMOD_OK);
            ASSERT_EQ(ch->stop(), FMOD_OK);
            ASSERT_EQ(sample->release(), FMOD_OK);
            if (dsp)
            {
                ASSERT_EQ(dsp->release(), FMOD_OK) << c.what;
            }
            render(1024);
        }
        FMOD::Sound* s = stream(path);
        FMOD::Channel* ch = nullptr;
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, false, &ch), FMOD_OK);
        auto got = renderStream(s, 1024 * 24);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            differ += got[i] == asSample[i] ? 0 : 1;
        EXPECT_EQ(differ, 0u) << "a stream of the file sounds other than its sample";
        ASSERT_EQ(s->release(), FMOD_OK);
    }
    ASSERT_EQ(clean->release(), FMOD_OK);
}

} // namespace
