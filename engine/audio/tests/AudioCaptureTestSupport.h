#pragma once
// What the tests on the kit's capture output share: the kit's rate, rendering captured frames, and clips
// of one constant level read from a resource file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "engine/audio/AudioClasses.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioModule.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/PlayerLoop.h"
#include "platform/audiokit/AudioKitTesting.h"
#include "platform/audiokit/tests/WavWriter.h"

namespace audio_test
{
inline int KitRate(FMOD::System* kit)
{
    int rate = 0;
    kit->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    return rate;
}

// `frames` stereo frames of the capture output.
inline std::vector<float> CaptureFrames(FMOD::System* kit, unsigned frames)
{
    std::vector<float> out(size_t(frames) * 2);
    EXPECT_EQ(FMOD::Testing::captureRender(kit, out.data(), frames), FMOD_OK);
    return out;
}

// A decoded clip of the interleaved `samples` (`channels` of them a frame) as a 32-bit float WAV at
// `rate`, written to the resource file at `path`.
inline AudioClip* MakeSamplesClip(const std::string& path, const std::vector<float>& samples, int channels,
                                  int rate)
{
    const int frames = int(samples.size() / size_t(channels));
    const std::vector<unsigned char> wav = audiokit_test::makeWav(samples, channels, rate, 32, true);
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(wav.data(), 1, wav.size(), f);
    std::fclose(f);
    AudioClip* clip = CreateObjectOfClass<AudioClip>();
    clip->Reset();
    clip->m_Channels = channels;
    clip->m_Frequency = rate;
    clip->m_BitsPerSample = 32;
    clip->m_Length = float(frames) / float(rate);
    clip->m_LoadType = kAudioClipDecoded;
    clip->m_Resource.m_Source = path.c_str();
    clip->m_Resource.m_Size = wav.size();
    return clip;
}

// A clip of a stereo 32-bit float WAV of `frames` frames of value `level`, written `offset` bytes into
// the resource file at `path` (followed by as many bytes of another clip when the offset is not 0).
inline AudioClip* MakeConstantClip(const std::string& path, int frames, float level, int rate, uint64_t offset,
                                   bool background)
{
    std::vector<float> samples(size_t(frames) * 2, level);
    const std::vector<unsigned char> wav = audiokit_test::makeWav(samples, 2, rate, 32, true);
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    const std::vector<unsigned char> prefix(offset, 0x5A);
    if (!prefix.empty())
        std::fwrite(prefix.data(), 1, prefix.size(), f);
    std::fwrite(wav.data(), 1, wav.size(), f);
    if (!prefix.empty())
        std::fwrite(prefix.data(), 1, prefix.size(), f);
    std::fclose(f);
    AudioClip* clip = CreateObjectOfClass<AudioClip>();
    clip->Reset();
    clip->m_Channels = 2;
    clip->m_Frequency = rate;
    clip->m_BitsPerSample = 32;
    clip->m_Length = float(frames) / float(rate);
    clip->m_LoadType = kAudioClipDecoded;
    clip->m_LoadInBackground = background;
    clip->m_Resource.m_Source = path.c_str();
    clip->m_Resource.m_Offset = offset;
    clip->m_Resource.m_Size = wav.size();
    return clip;
}
// The audio classes with what their game objects carry: transforms, behaviours and managers.
inline void RegisterAudioClassesOnGameObjects()
{
    RegisterTransformClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterAudioClassCallbacks();
}

// The start-up of a test program whose audio goes to the kit's capture output: the audio classes (with
// transforms for `onGameObjects`) and module, and the engine's initialisation callbacks around the tests.
inline EngineTestStartup CaptureOutputStartup(bool onGameObjects = false)
{
    setenv("TORVO_AUDIO_OUTPUT", "capture", 1);
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterBehaviourClassCallbacks();
        RegisterGameManagerClassCallbacks();
        RegisterAudioClassCallbacks();
    };
    if (onGameObjects)
        startup.registerClasses = &RegisterAudioClassesOnGameObjects;
    startup.registerMessageHandlers = []
    {
        RegisterAudioModule();
        GetEngineInitCallbacks().initialize.Invoke();
    };
    startup.afterStop = [] { GetEngineInitCallbacks().cleanup.Invoke(); };
    return startup;
}

// A test with its own audio manager on the capture output, a folder of its own for clip resources (named
// after the test) and the clips it made, all gone at its end.
class CaptureManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Dir = std::filesystem::temp_directory_path() /
                (std::string(test->test_suite_name()) + "-" + std::to_string(::getpid()) + "-" + test->name());
        std::filesystem::create_directories(m_Dir);
        FMOD::Testing::clearFaults();
        m_Manager = CreateObjectOfClass<AudioManager>();
        m_Manager->Reset();
        SetManagerPtrInContext(kAudioManager, m_Manager);
        m_Manager->AfterLoad(0);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
        m_Rate = KitRate(m_Manager->GetFMODSystem());
    }

    void TearDown() override
    {
        for (AudioClip* clip : m_Clips)
            Object::DeleteInstance(clip);
        SetManagerPtrInContext(kAudioManager, nullptr);
        Object::DeleteInstance(m_Manager);
        std::error_code ec;
        std::filesystem::remove_all(m_Dir, ec);
    }

    AudioManager* m_Manager = nullptr;
    std::vector<AudioClip*> m_Clips;
    std::filesystem::path m_Dir;
    int m_Rate = 0;
};
// The same with game objects that the test makes (destroyed at its end), the player loop's audio update
// as a frame, and the kit.
class GameObjectCaptureTest : public CaptureManagerTest
{
protected:
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
            DestroyObject(go);
        CaptureManagerTest::TearDown();
    }

    FMOD::System* Kit() const { return m_Manager->GetFMODSystem(); }
    void Frame() { GetPlayerLoopServices().audioUpdate(); }

    std::vector<GameObject*> m_Objects;
};
} // namespace audio_test
