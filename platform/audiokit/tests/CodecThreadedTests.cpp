// Compressed streams opened, moved, paused and released while the kit's mixer thread plays them and the
// stream thread decodes them: run under AddressSanitizer and ThreadSanitizer.
#include "platform/audiokit/AudioKit.h"
#include "platform/audiokit/tests/CodecWriters.h"
#include "platform/audiokit/tests/WavWriter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Writes one sine as an Ogg and an MP3 file, then opens, plays, seeks and releases a stream on
// them sixty times against a single system. The sleeps vary with the pass number, so each call
// lands at a different point of the decoding and mixing.
TEST(AudioKitCodecThreaded, StreamsMovedAndReleasedWhileDecodingAndMixing)
{
    const auto dir = std::filesystem::temp_directory_path() / ("audiokit-codec-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const int rate = 44100;
    // Two seconds of interleaved stereo, 176400 floats; the seeks below rely on this length.
    std::vector<float> pcm(std::size_t(rate) * 2 * 2);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = float(0.3 * std::sin(double(i) * 0.03));
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : {std::pair{"a.ogg", audiokit_test::makeOgg(pcm, 2, rate)},
                                      std::pair{"a.mp3", audiokit_test::makeMp3(pcm, 2, rate)}})
    {
        paths.push_back((dir / name).string());
        FILE* f = std::fopen(paths.back().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    FMOD::System* s = nullptr;
    ASSERT_EQ(FMOD::System_Create(&s), FMOD_OK);
    ASSERT_EQ(s->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    ASSERT_EQ(s->init(16, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    for (int i = 0; i < 60; ++i)
    {
        FMOD::Sound* stream = nullptr;
        // The path also goes by i % 2, so the MP3 always loops and the Ogg never does; i % 3 gives
        // each of them both blocking and non-blocking opens.
        const FMOD_MODE mode = FMOD_CREATESTREAM | (i % 2 ? FMOD_LOOP_NORMAL : FMOD_DEFAULT) |
                               (i % 3 == 0 ? FMOD_NONBLOCKING : FMOD_DEFAULT);
        ASSERT_EQ(s->createSound(paths[std::size_t(i) % 2].c_str(), mode, nullptr, &stream), FMOD_OK);
        FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
        // A failed open also leaves LOADING and ends the wait, so the assertion after the loop
        // tells it from a ready one.
        for (int wait = 0; wait < 5000 && state == FMOD_OPENSTATE_LOADING; ++wait)
        {
            stream->getOpenState(&state, nullptr, nullptr);
            if (state == FMOD_OPENSTATE_LOADING)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(state, FMOD_OPENSTATE_READY);
        FMOD::Channel* ch = nullptr;
        ASSERT_EQ(s->playSound(FMOD_CHANNEL_FREE, stream, false, &ch), FMOD_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + i % 4));
        // Stays below 1900 ms, inside the two seconds: pass 51 seeks to 1887, pass 52 wraps to 24.
        ch->setPosition(unsigned(i * 37 % 1900), FMOD_TIMEUNIT_MS);
        if (i % 4 == 1)
            ch->setPaused(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(i % 3));
        ASSERT_EQ(s->update(), FMOD_OK);
        // The channel is not stopped first, and on every fourth pass it was just paused.
        ASSERT_EQ(stream->release(), FMOD_OK);
    }
    unsigned hi = 0, lo = 0;
    ASSERT_EQ(s->getDSPClock(&hi, &lo), FMOD_OK);
    EXPECT_GT(lo, 0u) << "the mixer thread ran";
    ASSERT_EQ(s->release(), FMOD_OK);
    // With an error code, a failed clean-up does not throw.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace
