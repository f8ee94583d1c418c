// Compressed sounds (Ogg Vorbis, MPEG) as samples, compressed samples and streams; detection of the type
// from the bytes; refused inputs.
#include "platform/audiokit/tests/CodecWriters.h"
#include "platform/audiokit/tests/KitFixture.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace
{

using audiokit_test::KitTest;
using audiokit_test::makeMp3;
using audiokit_test::makeOgg;
using audiokit_test::makeWav;
using audiokit_test::tone;
using audiokit_test::toneShare;
using audiokit_test::waitUntil;

std::vector<float> stereoTone(int rate, int frames)
{
    std::vector<float> mono = tone(1000, 0.5, rate, frames), out(std::size_t(frames) * 2);
    for (std::size_t i = 0; i < mono.size(); ++i)
    {
        out[2 * i] = mono[i];
        out[2 * i + 1] = -mono[i];
    }
    return out;
}

class AudioKitCodec : public KitTest
{
protected:
    std::vector<unsigned char> encode(FMOD_SOUND_TYPE type, const std::vector<float>& frames, int channels,
                                      int rate)
    {
        return type == FMOD_SOUND_TYPE_OGGVORBIS ? makeOgg(frames, channels, rate) : makeMp3(frames, channels, rate);
    }

    // The mixer renders faster than the clock: a stream's next block waits for a half full ring.
    static void waitForHalfRing(FMOD::Sound* s)
    {
        waitUntil(
            [s]
            {
                unsigned percent = 0;
                s->getOpenState(nullptr, &percent, nullptr);
                return percent >= 50;
            });
    }

    // Plays the sound to its end (or `frames` frames) and gives the left side.
    std::vector<float> playLeft(FMOD::Sound* s, unsigned frames)
    {
        FMOD::Channel* ch = nullptr;
        EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, false, &ch), FMOD_OK);
        std::vector<float> out;
        while (out.size() < std::size_t(frames) * 2)
        {
            waitForHalfRing(s);
            auto part = render(1024);
            out.insert(out.end(), part.begin(), part.end());
        }
        out.resize(std::size_t(frames) * 2);
        ch->stop(); // a channel left playing would be heard in the next one's render
        return side(out, 0);
    }
};

TEST_F(AudioKitCodec, OpensEveryCodecInEveryLoadMode)
{
    init();
    const int rate = 48000, frames = 48000;
    const struct
    {
        FMOD_SOUND_TYPE type;
        int channels;
        FMOD_MODE mode;
        const char* name;
    } cases[] = {
        {FMOD_SOUND_TYPE_OGGVORBIS, 1, FMOD_CREATESAMPLE, "ogg mono sample"},
        {FMOD_SOUND_TYPE_OGGVORBIS, 2, FMOD_CREATECOMPRESSEDSAMPLE, "ogg stereo compressed"},
        {FMOD_SOUND_TYPE_OGGVORBIS, 2, FMOD_CREATESTREAM, "ogg stereo stream"},
        {FMOD_SOUND_TYPE_MPEG, 1, FMOD_CREATESAMPLE, "mp3 mono sample"},
        {FMOD_SOUND_TYPE_MPEG, 2, FMOD_CREATECOMPRESSEDSAMPLE, "mp3 stereo compressed"},
        {FMOD_SOUND_TYPE_MPEG, 2, FMOD_CREATESTREAM | FMOD_MPEGSEARCH, "mp3 stereo stream"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> pcm = c.channels == 1 ? tone(1000, 0.5, rate, frames) : stereoTone(rate, frames);
        std::string path = writeFile(std::string(c.name) + ".bin", encode(c.type, pcm, c.channels, rate));
        FMOD::Sound* s = nullptr;
        ASSERT_EQ(system->createSound(path.c_str(), c.mode, nullptr, &s), FMOD_OK);
        FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
        int channels = 0;
        ASSERT_EQ(s->getFormat(&type, nullptr, &channels, nullptr), FMOD_OK);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(channels, c.channels);
        float frequency = 0;
        ASSERT_EQ(s->getDefaults(&frequency, nullptr, nullptr, nullptr), FMOD_OK);
        EXPECT_EQ(frequency, float(rate));
        unsigned length = 0, ms = 0;
        ASSERT_EQ(s->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_OK);
        ASSERT_EQ(s->getLength(&ms, FMOD_TIMEUNIT_MS), FMOD_OK);
        // Both codecs know the exact length: Vorbis from its last granule, MP3 from the encoder's tag.
        EXPECT_EQ(length, unsigned(frames));
        EXPECT_EQ(ms, 1000u);
        auto left = playLeft(s, 24000);
        EXPECT_GT(toneShare(left, 1000, rate, 4096), 0.95);
        EXPECT_GT(audiokit_test::KitTest::rmsDb(left, 4096), -13.0); // a 0.5 cosine: -9 dB, panned
        EXPECT_EQ(s->release(), FMOD_OK);
    }
}

TEST_F(AudioKitCodec, StreamMatchesTheSampleDecodedAtLoad)
{
    init();
    const int rate = 48000;
    for (FMOD_SOUND_TYPE type : {FMOD_SOUND_TYPE_OGGVORBIS, FMOD_SOUND_TYPE_MPEG})
    {
        SCOPED_TRACE(type);
        std::string path = writeFile("same" + std::to_string(type), encode(type, stereoTone(rate, rate * 2), 2, rate));
        FMOD::Sound* sample = nullptr;
        FMOD::Sound* stream = nullptr;
        ASSERT_EQ(system->createSound(path.c_str(), FMOD_CREATESAMPLE, nullptr, &sample), FMOD_OK);
        ASSERT_EQ(system->createStream(path.c_str(), FMOD_DEFAULT, nullptr, &stream), FMOD_OK);
        auto expected = playLeft(sample, 1024 * 90);
        auto got = playLeft(stream, 1024 * 90);
        std::size_t differ = 0;
        std::size_t first = got.size();
        for (std::size_t i = 0; i < got.size(); ++i)
            if (got[i] != expected[i])
            {
                first = std::min(first, i);
                ++differ;
            }
        EXPECT_EQ(differ, 0u) << "first at " << first << " " << got[first] << " " << expected[first];
        sample->release();
        stream->release();
    }
}

// A looping stream goes round its loop points as the same sound decoded at load does: the same
// frames heard, the same positions reported, also when it is moved past its loop end. WAV streams
// read raw frames, the codecs decoded ones.
TEST_F(AudioKitCodec, LoopingStreamGoesRoundItsLoopPointsLikeTheSample)
{
    init();
    const int rate = 48000, frames = 48000;
    // A tone under a rising envelope: a loop that goes back to the wrong frame is heard.
    std::vector<float> pcm = stereoTone(rate, frames);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] *= 0.3f + 0.6f * float(i / 2) / float(frames);
    const unsigned loopStart = 2112, loopEnd = 30000;
    const struct
    {
        FMOD_SOUND_TYPE type;
        unsigned startAt; // 0: from the start; else moved there before it plays
        int loopCount;    // -1: without end; else the channel's loop count
        int countAt;      // the block before which the loop count is set (0: before it plays)
        const char* name;
        int loopOnAt = -1; // -1: opened looping; else opened without, looping switched on before that block
    } cases[] = {
        {FMOD_SOUND_TYPE_OGGVORBIS, 0, -1, 0, "ogg"},
        {FMOD_SOUND_TYPE_MPEG, 0, -1, 0, "mp3"},
        {FMOD_SOUND_TYPE_OGGVORBIS, 41000, -1, 0, "ogg moved past the loop end"},
        {FMOD_SOUND_TYPE_MPEG, 20000, -1, 0, "mp3 moved into the loop"},
        {FMOD_SOUND_TYPE_WAV, 0, -1, 0, "wav"},
        {FMOD_SOUND_TYPE_WAV, 45000, -1, 0, "wav moved past the loop end"},
        // The last pass plays on past the loop end to the end of the sound, then the channel ends.
        {FMOD_SOUND_TYPE_OGGVORBIS, 0, 1, 0, "ogg looped once"},
        {FMOD_SOUND_TYPE_MPEG, 0, 1, 0, "mp3 looped once"},
        {FMOD_SOUND_TYPE_WAV, 0, 1, 0, "wav looped once"},
        {FMOD_SOUND_TYPE_OGGVORBIS, 20000, 2, 0, "ogg moved into the loop, looped twice"},
        {FMOD_SOUND_TYPE_WAV, 0, 0, 0, "wav not looped"},
        // Set near the end of the second pass, once the stream thread has gone round again: it
        // reads the frames after the loop end anew.
        {FMOD_SOUND_TYPE_OGGVORBIS, 0, 0, 55, "ogg loops ended late in the second pass"},
        {FMOD_SOUND_TYPE_MPEG, 0, 0, 55, "mp3 loops ended late in the second pass"},
        {FMOD_SOUND_TYPE_WAV, 0, 0, 55, "wav loops ended late in the second pass"},
        // Switched on past the loop end, the play is back inside the loop at once; switched on before
        // it, once the stream thread has read past it without going round, it goes round there.
        {FMOD_SOUND_TYPE_OGGVORBIS, 0, -1, 0, "ogg switched to looping past its loop end", 35},
        {FMOD_SOUND_TYPE_WAV, 0, -1, 0, "wav switched to looping past its loop end", 35},
        {FMOD_SOUND_TYPE_MPEG, 0, -1, 0, "mp3 switched to looping before its loop end", 20},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = writeFile(std::string("loops ") + c.name, c.type == FMOD_SOUND_TYPE_WAV
                                                                         ? makeWav(pcm, 2, rate, 16)
                                                                         : encode(c.type, pcm, 2, rate));
        // Both play 3 passes of the loop region and more; every block's end position is kept.
        auto play = [&](FMOD::Sound* s, std::vector<unsigned>* positions)
        {
            EXPECT_EQ(s->setLoopPoints(loopStart, FMOD_TIMEUNIT_PCM, loopEnd, FMOD_TIMEUNIT_PCM), FMOD_OK);
            FMOD::Channel* ch = nullptr;
            EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, true, &ch), FMOD_OK);
            if (c.startAt)
            {
                EXPECT_EQ(ch->setPosition(c.startAt, FMOD_TIMEUNIT_PCM), FMOD_OK);
            }
            if (c.loopCount >= 0 && c.countAt == 0)
            {
                EXPECT_EQ(ch->setLoopCount(c.loopCount), FMOD_OK);
            }
            // A stream starts once the stream thread has filled it from there.
            waitUntil(
                [&]
                {
                    render(1024);
                    unsigned percent = 0;
                    bool starving = true;
                    s->getOpenState(nullptr, &percent, &starving);
                    return !starving && percent >= 50;
                });
            EXPECT_EQ(ch->setPaused(false), FMOD_OK);
            std::vector<float> out;
            for (int block = 0; block < 100; ++block)
            {
                if (c.loopCount >= 0 && block == c.countAt && block > 0)
                {
                    EXPECT_EQ(ch->setLoopCount(c.loopCount), FMOD_OK);
                }
                if (block == c.loopOnAt)
                {
                    EXPECT_EQ(ch->setMode(FMOD_LOOP_NORMAL), FMOD_OK);
                }
                waitForHalfRing(s);
                auto part = render(1024);
                out.insert(out.end(), part.begin(), part.end());
                unsigned pos = 0;
                bool playing = false;
                // An ended channel counts as position UINT_MAX.
                if (ch->isPlaying(&playing) != FMOD_OK || !playing ||
                    ch->getPosition(&pos, FMOD_TIMEUNIT_PCM) != FMOD_OK)
                    pos = UINT_MAX;
                positions->push_back(pos);
            }
            ch->stop();
            return side(out, 0);
        };
        FMOD::Sound* sample = nullptr;
        FMOD::Sound* stream = nullptr;
        const FMOD_MODE looping = c.loopOnAt < 0 ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF;
        ASSERT_EQ(system->createSound(path.c_str(), FMOD_CREATESAMPLE | looping, nullptr, &sample), FMOD_OK);
        ASSERT_EQ(system->createStream(path.c_str(), looping, nullptr, &stream), FMOD_OK);
        std::vector<unsigned> samplePositions, streamPositions;
        auto expected = play(sample, &samplePositions);
        auto got = play(stream, &streamPositions);
        ASSERT_EQ(got.size(), expected.size());
        std::size_t differ = 0, first = got.size();
        for (std::size_t i = 0; i < got.size(); ++i)
            if (got[i] != expected[i])
            {
                first = std::min(first, i);
                ++differ;
            }
        EXPECT_EQ(differ, 0u) << "first at " << first;
        EXPECT_EQ(streamPositions, samplePositions);
        if (c.loopCount >= 0)
        {
            // Both went past the loop end and ended.
            EXPECT_TRUE(std::any_of(samplePositions.begin(), samplePositions.end(),
                                    [&](unsigned pos) { return pos > loopEnd && pos != UINT_MAX; }));
            EXPECT_EQ(samplePositions.back(), UINT_MAX);
        }
        else if (c.loopOnAt < 0)
        {
            for (unsigned pos : streamPositions)
                EXPECT_LE(pos, loopEnd);
        }
        else
        {
            // Round the loop from the switch on, without ending.
            for (std::size_t block = std::size_t(c.loopOnAt); block < streamPositions.size(); ++block)
                EXPECT_LE(streamPositions[block], loopEnd) << "block " << block;
        }
        if (!c.startAt && c.loopCount < 0 && c.loopOnAt < 0)
        {
            EXPECT_EQ(streamPositions.back(),
                      loopStart + (100u * 1024u - loopEnd - 1) % (loopEnd + 1 - loopStart));
        }
        sample->release();
        stream->release();
    }
}

TEST_F(AudioKitCodec, LoopPointsAndPositions)
{
    init();
    const int rate = 48000;
    std::string path = writeFile("loop.ogg", makeOgg(tone(1000, 0.5, rate, rate), 1, rate));
    FMOD::Sound* s = nullptr;
    ASSERT_EQ(system->createSound(path.c_str(), FMOD_LOOP_NORMAL, nullptr, &s), FMOD_OK);
    ASSERT_EQ(s->setLoopPoints(2112, FMOD_TIMEUNIT_PCM, 30000, FMOD_TIMEUNIT_PCM), FMOD_OK);
    unsigned a = 0, b = 0;
    ASSERT_EQ(s->getLoopPoints(&a, FMOD_TIMEUNIT_PCM, &b, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(a, 2112u);
    EXPECT_EQ(b, 30000u);
    // An end past the decoded length is refused.
    EXPECT_EQ(s->setLoopPoints(2112, FMOD_TIMEUNIT_PCM, 48000, FMOD_TIMEUNIT_PCM), FMOD_ERR_INVALID_PARAM);
    FMOD::Channel* ch = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, false, &ch), FMOD_OK);
    render(1024 * 40); // 40960 frames: past the loop end once
    unsigned pos = 0;
    ASSERT_EQ(ch->getPosition(&pos, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(pos, 2112u + (40960u - 30001u));

    // A stream's position moves in milliseconds as well.
    FMOD::Sound* st = nullptr;
    ASSERT_EQ(system->createStream(path.c_str(), FMOD_DEFAULT, nullptr, &st), FMOD_OK);
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, st, true, &ch), FMOD_OK);
    ASSERT_EQ(ch->setPosition(500, FMOD_TIMEUNIT_MS), FMOD_OK);
    ASSERT_EQ(ch->getPosition(&pos, FMOD_TIMEUNIT_MS), FMOD_OK);
    EXPECT_EQ(pos, 500u);
    ASSERT_EQ(ch->setPaused(false), FMOD_OK);
    waitUntil([&] { return ch->getPosition(&pos, FMOD_TIMEUNIT_PCM) != FMOD_OK || (render(1024), pos > 24000); });
    ASSERT_EQ(ch->getPosition(&pos, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_GE(pos, 24000u);
    s->release();
    st->release();
}

// The bridge opens with suggested type 8 (a bank) and on FMOD_ERR_FORMAT again with none.
TEST_F(AudioKitCodec, TypeComesFromTheBytes)
{
    init();
    const int rate = 44100;
    std::vector<float> pcm = tone(440, 0.3, rate, 8000);
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        FMOD_SOUND_TYPE type;
    } files[] = {
        {"a.wav", makeWav(pcm, 1, rate, 16), FMOD_SOUND_TYPE_WAV},
        {"a.ogg", makeOgg(pcm, 1, rate), FMOD_SOUND_TYPE_OGGVORBIS},
        {"a.mp3", makeMp3(pcm, 1, rate), FMOD_SOUND_TYPE_MPEG},
    };
    const struct
    {
        FMOD_SOUND_TYPE suggested;
        FMOD_RESULT result;
    } hints[] = {
        {FMOD_SOUND_TYPE_UNKNOWN, FMOD_OK},   {FMOD_SOUND_TYPE_FSB, FMOD_ERR_FORMAT},
        {FMOD_SOUND_TYPE_IT, FMOD_ERR_FORMAT}, {FMOD_SOUND_TYPE_MOD, FMOD_ERR_FORMAT},
        {FMOD_SOUND_TYPE_S3M, FMOD_ERR_FORMAT}, {FMOD_SOUND_TYPE_XM, FMOD_ERR_FORMAT},
        {FMOD_SOUND_TYPE_OGGVORBIS, FMOD_OK}, {FMOD_SOUND_TYPE_WAV, FMOD_OK},
    };
    for (const auto& f : files)
    {
        std::string path = writeFile(f.name, f.bytes);
        for (const auto& h : hints)
            for (FMOD_MODE mode : {FMOD_CREATESAMPLE, FMOD_CREATESTREAM})
            {
                SCOPED_TRACE(std::string(f.name) + " suggested " + std::to_string(h.suggested) + " mode " +
                             std::to_string(mode));
                FMOD_CREATESOUNDEXINFO info{};
                info.cbsize = sizeof info;
                info.suggestedsoundtype = h.suggested;
                FMOD::Sound* s = nullptr;
                ASSERT_EQ(system->createSound(path.c_str(), mode, &info, &s), h.result);
                if (!s)
                    continue;
                FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
                ASSERT_EQ(s->getFormat(&type, nullptr, nullptr, nullptr), FMOD_OK);
                EXPECT_EQ(type, f.type);
                s->release();
            }
    }
    // Bytes of no known type.
    std::string junk = writeFile("junk", std::vector<unsigned char>(4000, 0x41));
    FMOD::Sound* s = nullptr;
    EXPECT_EQ(system->createSound(junk.c_str(), FMOD_DEFAULT, nullptr, &s), FMOD_ERR_FORMAT);
    EXPECT_EQ(system->createStream(junk.c_str(), FMOD_DEFAULT, nullptr, &s), FMOD_ERR_FORMAT);
}

TEST_F(AudioKitCodec, RefusesLyingAndChangingInput)
{
    init();
    const int rate = 44100;
    std::vector<unsigned char> ogg = makeOgg(tone(440, 0.3, rate, 20000), 1, rate);
    std::vector<unsigned char> mono = makeMp3(tone(440, 0.3, rate, 20000), 1, rate);
    std::vector<unsigned char> stereo = makeMp3(stereoTone(rate, 20000), 2, rate);
    std::vector<unsigned char> lowRate = makeMp3(tone(440, 0.3, 22050, 10000), 1, 22050);
    // Two MP3 streams one after the other: the second has another layout.
    std::vector<unsigned char> changing = mono;
    changing.insert(changing.end(), stereo.begin(), stereo.end());
    std::vector<unsigned char> changingRate = mono;
    changingRate.insert(changingRate.end(), lowRate.begin(), lowRate.end());
    // A chained Ogg file whose second link has two channels.
    std::vector<unsigned char> chained = ogg;
    std::vector<unsigned char> ogg2 = makeOgg(stereoTone(rate, 8000), 2, rate, 0.4f, 7);
    chained.insert(chained.end(), ogg2.begin(), ogg2.end());
    // Nine channels: more than the kit mixes.
    std::vector<float> nineFrames(9 * 4000);
    for (std::size_t i = 0; i < nineFrames.size(); ++i)
        nineFrames[i] = float(std::sin(double(i) * 0.01)) * 0.3f;
    std::vector<unsigned char> nine = makeOgg(nineFrames, 9, rate, 0.4f, 3);
    ASSERT_FALSE(nine.empty());
    // The head of an Ogg file only, and one with its pages' bodies overwritten.
    std::vector<unsigned char> head(ogg.begin(), ogg.begin() + 60);
    std::vector<unsigned char> scrambled = ogg;
    for (std::size_t i = 4000; i < scrambled.size(); i += 7)
        scrambled[i] ^= 0x5A;
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        FMOD_RESULT sample;
    } cases[] = {
        {"mp3 mono then stereo", changing, FMOD_ERR_FORMAT},
        {"mp3 44100 then 22050", changingRate, FMOD_ERR_FORMAT},
        {"ogg mono then stereo", chained, FMOD_ERR_FORMAT},
        {"ogg head only", head, FMOD_ERR_FORMAT},
        {"ogg nine channels", nine, FMOD_ERR_FORMAT},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = writeFile("bad", c.bytes);
        FMOD::Sound* s = nullptr;
        EXPECT_EQ(system->createSound(path.c_str(), FMOD_CREATESAMPLE, nullptr, &s), c.sample);
        // As a stream it opens or is refused; played, it ends without a crash or a hang.
        if (system->createStream(path.c_str(), FMOD_DEFAULT, nullptr, &s) == FMOD_OK)
        {
            FMOD::Channel* ch = nullptr;
            ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, false, &ch), FMOD_OK);
            // The stream decodes on the kit's thread: on a loaded machine its end comes some blocks later.
            bool playing = true;
            for (int i = 0; i < 4000 && playing; ++i)
            {
                render(1024);
                ASSERT_EQ(system->update(), FMOD_OK);
                playing = ch->isPlaying(&playing) == FMOD_OK && playing;
                if (playing && i >= 200)
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            EXPECT_FALSE(playing) << "the stream ended";
            s->release();
        }
    }
    // Damaged pages: read as far as they decode (or refused), never past the bytes.
    std::string path = writeFile("scrambled.ogg", scrambled);
    FMOD::Sound* s = nullptr;
    FMOD_RESULT r = system->createSound(path.c_str(), FMOD_CREATESAMPLE, nullptr, &s);
    EXPECT_TRUE(r == FMOD_OK || r == FMOD_ERR_FORMAT || r == FMOD_ERR_FILE_BAD) << r;
    if (s)
        s->release();
}

// A non-blocking open ends ready or failed, never stays loading.
TEST_F(AudioKitCodec, NonBlockingOpensEndReadyOrFailed)
{
    init();
    const int rate = 44100;
    std::vector<unsigned char> ogg = makeOgg(tone(440, 0.3, rate, 20000), 1, rate);
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        FMOD_MODE mode;
        FMOD_OPENSTATE state;
    } cases[] = {
        {"good ogg sample", ogg, FMOD_CREATESAMPLE, FMOD_OPENSTATE_READY},
        {"good ogg stream", ogg, FMOD_CREATESTREAM, FMOD_OPENSTATE_READY},
        {"truncated ogg sample", std::vector<unsigned char>(ogg.begin(), ogg.begin() + 40), FMOD_CREATESAMPLE,
         FMOD_OPENSTATE_ERROR},
        {"truncated ogg stream", std::vector<unsigned char>(ogg.begin(), ogg.begin() + 40), FMOD_CREATESTREAM,
         FMOD_OPENSTATE_ERROR},
        {"junk", std::vector<unsigned char>(100, 0xFF), FMOD_CREATESAMPLE, FMOD_OPENSTATE_ERROR},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = writeFile("nb", c.bytes);
        FMOD::Sound* s = nullptr;
        ASSERT_EQ(system->createSound(path.c_str(), c.mode | FMOD_NONBLOCKING, nullptr, &s), FMOD_OK);
        FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
        EXPECT_TRUE(waitUntil(
            [&]
            {
                s->getOpenState(&state, nullptr, nullptr);
                return state != FMOD_OPENSTATE_LOADING;
            }));
        EXPECT_EQ(state, c.state);
        s->release();
    }
}

// A user sound's read callback is asked only for whole float frames, whatever its own format: the
// bridge hands a float array of length / 4 elements and copies length bytes back.
TEST_F(AudioKitCodec, UserSoundReadsWholeFloatFrames)
{
    init();
    static std::vector<unsigned> asked;
    asked.clear();
    const struct
    {
        FMOD_SOUND_FORMAT format;
        int channels;
        unsigned frames;
    } cases[] = {
        {FMOD_SOUND_FORMAT_PCM16, 1, 10001}, {FMOD_SOUND_FORMAT_PCM8, 1, 9999},
        {FMOD_SOUND_FORMAT_PCM24, 2, 7777},  {FMOD_SOUND_FORMAT_PCM16, 3, 5003},
    };
    for (const auto& c : cases)
        for (FMOD_MODE mode : {FMOD_CREATESAMPLE, FMOD_CREATESTREAM})
        {
            SCOPED_TRACE(std::to_string(c.format) + " x" + std::to_string(c.channels) + " mode " +
                         std::to_string(mode));
            asked.clear();
            FMOD_CREATESOUNDEXINFO info{};
            info.cbsize = sizeof info;
            info.numchannels = c.channels;
            info.defaultfrequency = 44100;
            info.format = c.format;
            info.length = c.frames * unsigned(c.channels) * unsigned(c.format == FMOD_SOUND_FORMAT_PCM24 ? 3
                                                                       : c.format == FMOD_SOUND_FORMAT_PCM8 ? 1
                                                                                                           : 2);
            info.pcmreadcallback = [](FMOD_SOUND*, void* data, unsigned len) -> FMOD_RESULT
            {
                asked.push_back(len);
                std::memset(data, 0, len);
                return FMOD_OK;
            };
            FMOD::Sound* s = nullptr;
            ASSERT_EQ(system->createSound(nullptr, FMOD_OPENUSER | mode, &info, &s), FMOD_OK);
            if (mode == FMOD_CREATESTREAM)
            {
                FMOD::Channel* ch = nullptr;
                ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, false, &ch), FMOD_OK);
                for (int i = 0; i < 20; ++i)
                    render(1024);
            }
            ASSERT_EQ(s->release(), FMOD_OK);
            ASSERT_FALSE(asked.empty());
            for (unsigned len : asked)
                EXPECT_EQ(len % (4u * unsigned(c.channels)), 0u) << len;
        }
}

// The codec fuzz targets' starting corpora, made by the test writers: every file opens as a stream, but
// for the chained Ogg file whose links differ, which is refused. With
// TORVO_WRITE_CODEC_CORPUS=<fuzz/corpus folder> set, the files are also written to its audiokit_ogg/,
// audiokit_mp3/ and audiokit_autodetect/ folders.
TEST_F(AudioKitCodec, FuzzCorporaOpen)
{
    init();
    const std::vector<float> mono = tone(440, 0.5, 22050, 3000);
    const std::vector<float> stereo = stereoTone(44100, 3000);
    const struct
    {
        const char* folder;
        const char* name;
        std::vector<unsigned char> bytes;
    } inputs[] = {
        {"audiokit_ogg", "mono_22050.ogg", makeOgg(mono, 1, 22050, 0.0f)},
        {"audiokit_ogg", "stereo_44100.ogg", makeOgg(stereo, 2, 44100, 0.0f)},
        {"audiokit_ogg", "chained.ogg",
         [&]
         {
             auto a = makeOgg(mono, 1, 22050, 0.0f), b = makeOgg(stereo, 2, 44100, 0.0f, 9);
             a.insert(a.end(), b.begin(), b.end());
             return a;
         }()},
        {"audiokit_mp3", "mono_22050.mp3", makeMp3(mono, 1, 22050)},
        {"audiokit_mp3", "stereo_44100.mp3", makeMp3(stereo, 2, 44100)},
        {"audiokit_mp3", "mono_then_stereo.mp3",
         [&]
         {
             auto a = makeMp3(mono, 1, 22050), b = makeMp3(stereo, 2, 44100);
             a.insert(a.end(), b.begin(), b.end());
             return a;
         }()},
        {"audiokit_autodetect", "pcm16.wav", makeWav(mono, 1, 22050, 16)},
        {"audiokit_autodetect", "vorbis.ogg", makeOgg(mono, 1, 22050, 0.0f)},
        {"audiokit_autodetect", "mpeg.mp3", makeMp3(stereo, 2, 44100)},
    };
    const char* dir = std::getenv("TORVO_WRITE_CODEC_CORPUS");
    for (const auto& in : inputs)
    {
        SCOPED_TRACE(in.name);
        ASSERT_FALSE(in.bytes.empty());
        std::string path = writeFile(in.name, in.bytes);
        FMOD::Sound* s = nullptr;
        FMOD_RESULT r = system->createStream(path.c_str(), FMOD_DEFAULT, nullptr, &s);
        EXPECT_EQ(r, std::strcmp(in.name, "chained.ogg") == 0 ? FMOD_ERR_FORMAT : FMOD_OK);
        if (s)
            s->release();
        if (dir)
        {
            std::filesystem::create_directories(std::string(dir) + "/" + in.folder);
            std::string out = std::string(dir) + "/" + in.folder + "/" + in.name;
            FILE* f = std::fopen(out.c_str(), "wb");
            ASSERT_NE(f, nullptr) << out;
            std::fwrite(in.bytes.data(), 1, in.bytes.size(), f);
            std::fclose(f);
        }
    }
}

// A download read while it arrives, through file callbacks that answer as the clip's download callbacks
// do: FMOD_ERR_NOTREADY past the bytes received, a short read with FMOD_ERR_FILE_EOF at their end, no
// seek beyond them.
struct Download
{
    std::vector<unsigned char> bytes;
    std::atomic<std::size_t> received{0};
    std::size_t pos = 0; // stream thread
    std::atomic<int> notReady{0};

    static FMOD_RESULT open(const char* name, int, unsigned* size, void** handle, void**)
    {
        auto* d = reinterpret_cast<Download*>(const_cast<char*>(name));
        if (d->received.load() == 0)
            return FMOD_ERR_NOTREADY;
        *size = unsigned(d->bytes.size());
        *handle = d;
        d->pos = 0;
        return FMOD_OK;
    }
    static FMOD_RESULT close(void*, void*) { return FMOD_OK; }
    static FMOD_RESULT read(void* handle, void* buffer, unsigned size, unsigned* got, void*)
    {
        auto* d = static_cast<Download*>(handle);
        const std::size_t have = d->received.load();
        *got = 0;
        if (d->pos > have)
        {
            d->notReady.fetch_add(1);
            return FMOD_ERR_NOTREADY;
        }
        const std::size_t n = std::min<std::size_t>(size, have - d->pos);
        std::memcpy(buffer, d->bytes.data() + d->pos, n);
        d->pos += n;
        *got = unsigned(n);
        if (n < size && have < d->bytes.size())
            d->notReady.fetch_add(1);
        return n < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
    }
    static FMOD_RESULT seek(void* handle, unsigned pos, void*)
    {
        auto* d = static_cast<Download*>(handle);
        if (pos > d->received.load())
            return FMOD_ERR_FILE_COULDNOTSEEK;
        d->pos = pos;
        return FMOD_OK;
    }
};

// The heard samples without the silence of a starving stream.
std::vector<float> withoutSilence(const std::vector<float>& v)
{
    std::vector<float> out;
    for (float x : v)
        if (x != 0.0f)
            out.push_back(x);
    return out;
}

TEST_F(AudioKitCodec, DownloadFedStreamsStarveAndGoOn)
{
    init();
    const int rate = 44100;
    const struct
    {
        const char* name;
        FMOD_SOUND_TYPE type;
        FMOD_MODE mode; // as the audio manager creates download sounds, but 2D
    } cases[] = {
        {"ogg", FMOD_SOUND_TYPE_OGGVORBIS, 0x020000C1},
        {"mp3", FMOD_SOUND_TYPE_MPEG, 0x000080C1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Download d;
        d.bytes = encode(c.type, stereoTone(rate, rate * 3), 2, rate);
        std::string path = writeFile(std::string("whole.") + c.name, d.bytes);
        FMOD::Sound* sample = nullptr;
        ASSERT_EQ(system->createSound(path.c_str(), (c.mode & ~FMOD_CREATESTREAM) | FMOD_CREATESAMPLE, nullptr,
                                      &sample),
                  FMOD_OK);
        auto expected = withoutSilence(playLeft(sample, 150 * 1024)); // past its end at the output rate
        sample->release();

        FMOD_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof info;
        info.decodebuffersize = 16384;
        info.suggestedsoundtype = c.type;
        info.useropen = Download::open;
        info.userclose = Download::close;
        info.userread = Download::read;
        info.userseek = Download::seek;
        FMOD::Sound* s = nullptr;
        EXPECT_EQ(system->createSound(reinterpret_cast<const char*>(&d), c.mode, &info, &s), FMOD_ERR_NOTREADY)
            << "nothing has arrived yet";
        d.received = 8192; // the first bytes: the headers
        ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(&d), c.mode, &info, &s), FMOD_OK);
        FMOD::Channel* ch = nullptr;
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, s, false, &ch), FMOD_OK);
        std::vector<float> heard;
        bool playing = true;
        for (int i = 0; i < 4000 && playing; ++i)
        {
            auto block = render(1024);
            auto left = side(block, 0);
            heard.insert(heard.end(), left.begin(), left.end());
            d.received = std::min(d.bytes.size(), d.received.load() + 1500);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            ASSERT_EQ(system->update(), FMOD_OK);
            playing = ch->isPlaying(&playing) == FMOD_OK && playing;
        }
        EXPECT_FALSE(playing) << "the stream ended";
        EXPECT_GT(d.notReady.load(), 0) << "the stream read past the bytes that had arrived";
        auto got = withoutSilence(heard);
        std::size_t first = 0;
        while (first < std::min(got.size(), expected.size()) && got[first] == expected[first])
            ++first;
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_EQ(first, expected.size()) << "the first difference";
        s->release();
    }
}

} // namespace
