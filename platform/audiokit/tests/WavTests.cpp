/*
 * Checks the reading of WAV files in two stages: parseWav finds the format and the place of the
 * samples, and toFloat turns those bytes into floats. The inputs are built in memory with the test
 * writer, so each test knows what the answer must be. Good files must come back with the right
 * layout and values, while malformed ones must be refused and leave the caller's layout untouched.
 * The tests share no state and can run in any order. The last one can also write its inputs to
 * disk.
 */
#include "platform/audiokit/src/Wav.h"
#include "platform/audiokit/tests/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace
{

using audiokit::PcmLayout;
using audiokit_test::makeWav;
using audiokit_test::put32;

TEST(AudioKitWav, ReadsEveryPcmLayout)
{
    // Six samples, read as three stereo frames. They include -1.0, the lowest value the integer
    // formats can hold, and leave out +1.0, which those formats cannot store exactly.
    const std::vector<float> ramp = {0.0f, 0.5f, -0.5f, 0.25f, -1.0f, 0.75f};
    const struct
    {
        int bits;
        bool isFloat;
        bool extensible;
        FMOD_SOUND_FORMAT format;
        // Room for the format's rounding: an 8-bit step is 1/128, about 0.008, hence 0.01 there.
        // The comparison adds another 1e-4, so a row with 0 is not compared exactly.
        float tolerance;
    } cases[] = {
        {8, false, false, FMOD_SOUND_FORMAT_PCM8, 1.0f / 100},
        {16, false, false, FMOD_SOUND_FORMAT_PCM16, 1e-4f},
        {24, false, false, FMOD_SOUND_FORMAT_PCM24, 1e-6f},
        {32, false, false, FMOD_SOUND_FORMAT_PCM32, 1e-6f},
        {32, true, false, FMOD_SOUND_FORMAT_PCMFLOAT, 0.0f},
        {16, false, true, FMOD_SOUND_FORMAT_PCM16, 1e-4f},
        {32, true, true, FMOD_SOUND_FORMAT_PCMFLOAT, 0.0f},
    };
    for (const auto& c : cases)
    {
        auto wav = makeWav(ramp, 2, 22050, c.bits, c.isFloat, c.extensible);
        PcmLayout layout;
        ASSERT_EQ(audiokit::parseWav(wav.data(), wav.size(), &layout), FMOD_OK) << c.bits;
        EXPECT_EQ(layout.channels, 2);
        EXPECT_EQ(layout.rate, 22050);
        EXPECT_EQ(layout.format, c.format);
        ASSERT_EQ(layout.dataBytes, ramp.size() * std::size_t(c.bits / 8));
        std::vector<float> out(ramp.size());
        // The layout holds only an offset into the file's bytes, so `wav` must still be alive
        // here. The count is in samples over both channels, not in frames.
        audiokit::toFloat(wav.data() + layout.dataOffset, layout.format, out.size(), out.data());
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], ramp[i], c.tolerance + 1e-4f) << c.bits << " sample " << i;
    }
}

// Float samples as damage leaves them reach the mixer held to full scale, and a NaN as silence.
TEST(AudioKitWav, FloatSamplesOutsideFullScaleAreHeldAtIt)
{
    // Besides the values out of range, the rows hold some that must pass unchanged, such as 1e-40,
    // which is too small for a normal float and must not become zero. The comparison is exact, but
    // as -0.0 equals 0.0 it does not tell the sign of zero.
    const struct
    {
        float stored;
        float read;
    } cases[] = {
        {INFINITY, 1.0f}, {-INFINITY, -1.0f}, {NAN, 0.0f},    {1.4e38f, 1.0f},  {-3.0e38f, -1.0f},
        {1.5f, 1.0f},     {-1.0f, -1.0f},     {0.25f, 0.25f}, {1e-40f, 1e-40f}, {-0.0f, -0.0f},
    };
    std::vector<unsigned char> bytes;
    for (const auto& c : cases)
    {
        uint32_t u;
        // Copies the bit pattern, as converting the value to an integer would lose the fraction
        // and is undefined for NaN and infinity.
        std::memcpy(&u, &c.stored, 4);
        put32(bytes, u);
    }
    std::vector<float> out(std::size(cases));
    audiokit::toFloat(bytes.data(), FMOD_SOUND_FORMAT_PCMFLOAT, out.size(), out.data());
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], cases[i].read) << "stored " << cases[i].stored;
}

// Bytes of a good 16-bit mono file, changed by each case into something malformed.
TEST(AudioKitWav, MalformedFilesAnswerFormat)
{
    const auto good = makeWav({0.1f, 0.2f, 0.3f, 0.4f}, 1, 8000, 16);
    PcmLayout layout;
    // The unchanged file must read, or the refusals below would prove nothing about the change
    // made in each case.
    ASSERT_EQ(audiokit::parseWav(good.data(), good.size(), &layout), FMOD_OK);
    // Offsets in the writer's layout: RIFF size 4, fmt size 16, channels 22, rate 24, align 32,
    // bits 34, data size 40.
    auto set16 = [](std::vector<unsigned char> b, std::size_t at, unsigned v)
    {
        // Low byte first, as WAV stores numbers: 0x1234 becomes 0x34, 0x12. The vector is taken by
        // value, so `good` stays intact for the next case.
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
        return b;
    };
    auto set32 = [&](std::vector<unsigned char> b, std::size_t at, uint32_t v)
    {
        b = set16(b, at, v & 0xffff);
        return set16(b, at + 2, v >> 16);
    };
    // Where one change would upset another field, that field is changed along with it. Nine
    // channels also get a block align of 9 * 2 = 18. The partial frame drops the last of 52 bytes,
    // then sets the data size to 7 and the RIFF size to 51 - 8 = 43, so the sizes agree and only
    // the half sample is wrong.
    std::vector<std::pair<const char*, std::vector<unsigned char>>> cases = {
        {"data chunk past the end", set32(good, 40, 1000)},
        {"riff size past the end", set32(good, 4, 5000)},
        {"short fmt", set32(good, 16, 14)},
        {"no channels", set16(good, 22, 0)},
        {"nine channels", set16(set16(good, 22, 9), 32, 18)},
        {"rate 0", set32(good, 24, 0)},
        {"block align 0", set16(good, 32, 0)},
        {"block align wrong", set16(good, 32, 4)},
        {"12 bits", set16(good, 34, 12)},
        {"partial frame", set32(set32(std::vector<unsigned char>(good.begin(), good.end() - 1), 40, 7), 4,
                                uint32_t(good.size() - 9))},
        {"truncated header", std::vector<unsigned char>(good.begin(), good.begin() + 30)},
        {"not a wav", std::vector<unsigned char>(64, 'x')},
        {"empty", {}},
    };
    // An odd chunk at the end of the file without its pad byte.
    {
        // Adds an 8-byte chunk header and 3 bytes to the 52, giving 63 bytes and a RIFF size of
        // 55. Chunks of odd length are followed by a pad byte, which is absent here.
        auto b = good;
        b.insert(b.end(), {'L', 'I', 'S', 'T'});
        put32(b, 3);
        b.insert(b.end(), {'a', 'b', 'c'});
        b = set32(b, 4, uint32_t(b.size() - 8));
        cases.push_back({"odd chunk without pad", b});
        // The same file with the pad byte, 64 bytes and a RIFF size of 56, must read. This shows
        // that the chunk itself is accepted and only the absent pad gets the other one refused.
        auto padded = b;
        padded.push_back(0);
        padded = set32(padded, 4, uint32_t(padded.size() - 8));
        EXPECT_EQ(audiokit::parseWav(padded.data(), padded.size(), &layout), FMOD_OK);
    }
    for (const auto& [name, bytes] : cases)
    {
        PcmLayout out;
        // A marker no case could produce, so a parser that fills in the layout before it finds the
        // error is caught.
        out.channels = 99;
        EXPECT_EQ(audiokit::parseWav(bytes.data(), bytes.size(), &out), FMOD_ERR_FORMAT) << name;
        EXPECT_EQ(out.channels, 99) << name << ": nothing half made";
    }
}

} // namespace

namespace
{

// The fuzz target's starting corpus, made by the test writer: every file must read. With
// TORVO_WRITE_FUZZ_CORPUS=<folder> set, the files are also written there (fuzz/corpus/audiokit_wav/).
TEST(AudioKitWav, FuzzCorpusReads)
{
    using audiokit_test::makeWav;
    using audiokit_test::tone;
    const std::vector<std::pair<const char*, std::vector<unsigned char>>> inputs = {
        {"pcm8_mono.wav", makeWav(tone(440, 0.5, 8000, 64), 1, 8000, 8)},
        {"pcm16_stereo.wav", makeWav(tone(440, 0.5, 22050, 96), 2, 22050, 16)},
        {"pcm24_mono.wav", makeWav(tone(440, 0.5, 44100, 50), 1, 44100, 24)},
        {"pcm32_mono.wav", makeWav(tone(440, 0.5, 48000, 40), 1, 48000, 32)},
        {"float_stereo.wav", makeWav(tone(440, 0.5, 48000, 64), 2, 48000, 32, true)},
        {"extensible16.wav", makeWav(tone(440, 0.5, 48000, 64), 1, 48000, 16, false, true)},
        {"extensible_float.wav", makeWav(tone(440, 0.5, 48000, 32), 2, 48000, 32, true, true)},
        {"odd_data.wav", makeWav(tone(440, 0.5, 8000, 33), 1, 8000, 8)},
    };
    // Null when the variable is not set; the files are then only parsed, and nothing is written.
    const char* dir = std::getenv("TORVO_WRITE_FUZZ_CORPUS");
    for (const auto& [name, bytes] : inputs)
    {
        PcmLayout layout;
        EXPECT_EQ(audiokit::parseWav(bytes.data(), bytes.size(), &layout), FMOD_OK) << name;
        if (dir)
        {
            std::string path = std::string(dir) + "/" + name;
            // The folder must already exist, since fopen does not create it. A file of the same
            // name is replaced.
            FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr) << path;
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
}

} // namespace
