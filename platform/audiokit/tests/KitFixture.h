// A capture-output system for the kit's tests, with WAV files written to a temporary folder.
#pragma once

#include "platform/audiokit/AudioKit.h"
#include "platform/audiokit/AudioKitTesting.h"
#include "platform/audiokit/tests/WavWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace audiokit_test
{

// Polls the condition every millisecond until it holds; false when it still fails after the limit. The
// limit only guards against a hang: the kit's threads may be starved for seconds on a loaded machine.
template <class Condition> bool waitUntil(Condition condition, double limitSeconds = 30.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    // The condition is tested before the clock, so it runs at least once even with a limit of
    // zero.
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A unit's create callback that hands the description's user data to the unit as its own state.
inline FMOD_RESULT userDataAsState(FMOD_DSP_STATE* state)
{
    void* user = nullptr;
    reinterpret_cast<FMOD::DSP*>(state->instance)->getUserData(&user);
    // Only the pointer is handed over, so the object behind it must outlive the unit.
    state->plugindata = user;
    return FMOD_OK;
}

// Gives each test its own folder and a system set to capture output but not yet initialised, so a
// test can still adjust the system before it calls init().
class KitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        m_dir = std::filesystem::temp_directory_path() /
                ("audiokit-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
        ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_CAPTURE), FMOD_OK);
    }

    void TearDown() override
    {
        // Still null when System_Create failed, as TearDown runs even after a fatal failure in
        // SetUp.
        if (system)
        {
            EXPECT_EQ(system->release(), FMOD_OK);
        }
        // Runs after every test, so faults set by one do not carry over into the next.
        FMOD::Testing::clearFaults();
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing, and the result is
        // ignored.
        std::filesystem::remove_all(m_dir, ec);
    }

    void init(int channels = 64) { ASSERT_EQ(system->init(channels, FMOD_INIT_NORMAL, nullptr), FMOD_OK); }

    std::string writeFile(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        std::string path = (m_dir / name).string();
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f)
        {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }

    // Writes the frames to a WAV file and opens it by path. A failure is recorded but does not
    // stop the test, since ASSERT cannot be used in a function that returns a value.
    FMOD::Sound* load(const std::vector<float>& frames, int channels, int rate, FMOD_MODE mode = FMOD_DEFAULT,
                      int bits = 32, bool isFloat = true)
    {
        // The counter gives every load its own file, so a later one never overwrites the file of
        // an earlier sound.
        std::string path = writeFile("s" + std::to_string(m_files++) + ".wav",
                                     makeWav(frames, channels, rate, bits, isFloat));
        FMOD::Sound* s = nullptr;
        EXPECT_EQ(system->createSound(path.c_str(), mode, nullptr, &s), FMOD_OK);
        return s;
    }

    std::vector<float> render(unsigned frames)
    {
        // Two interleaved floats per frame, left first: 1024 frames give 2048 values.
        std::vector<float> out(std::size_t(frames) * 2);
        EXPECT_EQ(FMOD::Testing::captureRender(system, out.data(), frames), FMOD_OK);
        return out;
    }

    static std::vector<float> side(const std::vector<float>& stereo, int which)
    {
        std::vector<float> v(stereo.size() / 2);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = stereo[2 * i + std::size_t(which)];
        return v;
    }

    // Level of samples [from, to) in dB relative to a constant 1.0: a constant 0.5 gives 10
    // log10(0.25), about -6.02. Pure silence gives minus infinity, and `from` must lie below the
    // clamped `to`.
    static double rmsDb(const std::vector<float>& v, std::size_t from = 0, std::size_t to = SIZE_MAX)
    {
        to = std::min(to, v.size());
        double sum = 0;
        for (std::size_t i = from; i < to; ++i)
            sum += double(v[i]) * double(v[i]);
        return 10.0 * std::log10(sum / double(to - from));
    }

    FMOD::System* system = nullptr;
    std::filesystem::path m_dir;
    int m_files = 0;
};

} // namespace audiokit_test
