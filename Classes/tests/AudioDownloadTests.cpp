// Clips made from web downloads as the player makes them: the device's download object over the shell's
// web connections against the local test server on 127.0.0.1, the audio module's clip creation over it,
// and the kit on its capture output; every check reads the captured samples.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Classes/Torvo/WWWConnection.h"
#include "engine/audio/AudioClasses.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/sound/SoundChannel.h"
#include "engine/audio/sound/SoundManager.h"
#include "engine/audio/tests/AudioCaptureTestSupport.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/player/web/WWWBindings.h"
#include "engine/player/web/iPhoneWWW.h"
#include "platform/audiokit/AudioKitTesting.h"
#include "platform/audiokit/tests/WavWriter.h"
#include "platform/net/UrlConnection.h"
#include "tools/testserver/TestServer.h"

using objects_test::LogCapture;

namespace
{
testserver::TestServer* s_Server = nullptr;

bool StartServer()
{
    s_Server = new testserver::TestServer();
    s_Server->start();
    net::SetTrustedCertificateFile(s_Server->caFile());
    // As the player's start-up does.
    InstallShellWebServices();
    return true;
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    // The headless player's audio goes to the capture output; the test server runs around the tests.
    EngineTestStartup startup = audio_test::CaptureOutputStartup();
    startup.afterStart = &StartServer;
    startup.beforeStop = []
    {
        delete s_Server;
        s_Server = nullptr;
    };
    return startup;
}

namespace
{
// Where the samples of a WAV file begin: after the "data" chunk's header.
size_t WavDataStart(const std::vector<unsigned char>& wav)
{
    for (size_t at = 12; at + 8 <= wav.size();)
    {
        uint32_t size = 0;
        std::memcpy(&size, &wav[at + 4], 4);
        if (std::memcmp(&wav[at], "data", 4) == 0)
            return at + 8;
        at += 8 + size + (size & 1);
    }
    return 0;
}

class AudioDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FMOD::Testing::clearFaults();
        s_Server->clearRequests();
        m_Manager = CreateObjectOfClass<AudioManager>();
        m_Manager->Reset();
        SetManagerPtrInContext(kAudioManager, m_Manager);
        m_Manager->AfterLoad(0);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
        m_Manager->GetFMODSystem()->getSoftwareFormat(&m_Rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        m_Module = static_cast<IAudio*>(GetAudioModule());
        ASSERT_NE(m_Module, nullptr);
        ASSERT_NE(GetPlayerLoopServices().completeWebRequests, nullptr);
    }

    void TearDown() override
    {
        SetManagerPtrInContext(kAudioManager, nullptr);
        Object::DeleteInstance(m_Manager);
    }

    // A stereo float WAV at the kit's rate: a ramp that repeats every 100 frames.
    std::vector<float> Samples(int frames) const
    {
        std::vector<float> samples(size_t(frames) * 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(int(i % 200) - 100) / 256.0f;
        return samples;
    }

    // Frames of the player loop (web-request step, audio step) until the download is done.
    static bool RunFramesUntilDone(WWW& www)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!www.IsDone() && std::chrono::steady_clock::now() < end)
        {
            GetPlayerLoopServices().completeWebRequests();
            GetPlayerLoopServices().audioUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return www.IsDone();
    }

    // Plays the clip from its start and answers `frames` captured stereo frames.
    std::vector<float> PlayAndCapture(AudioClip& clip, unsigned frames)
    {
        // A sample opens on the kit's loader thread; the player's frames take it up once it is open.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (clip.GetLoadState() != SoundHandle::kLoadStateLoaded && std::chrono::steady_clock::now() < end)
        {
            GetPlayerLoopServices().audioUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(clip.GetLoadState(), SoundHandle::kLoadStateLoaded);
        SoundChannel channel = clip.CreateChannel(false);
        EXPECT_TRUE(channel.IsValid());
        FMOD::Sound* sound = clip.GetSoundHandle().GetInstance()->GetSound();
        for (int i = 0; i < 5000; ++i)
        {
            unsigned percent = 0;
            sound->getOpenState(nullptr, &percent, nullptr);
            if (percent >= 50)
                break;
            usleep(1000);
        }
        // The kit mixes whole blocks and hands out the rest of a block at the next capture: capture whole
        // blocks so that the next clip's capture begins where its channel does.
        unsigned block = 0;
        int buffers = 0;
        m_Manager->GetFMODSystem()->getDSPBufferSize(&block, &buffers);
        const unsigned whole = (frames + block - 1) / block * block;
        std::vector<float> out(size_t(whole) * 2);
        EXPECT_EQ(FMOD::Testing::captureRender(m_Manager->GetFMODSystem(), out.data(), whole), FMOD_OK);
        out.resize(size_t(frames) * 2);
        return out;
    }

    AudioManager* m_Manager = nullptr;
    IAudio* m_Module = nullptr;
    int m_Rate = 0;
};

// A WAV served with a stall in its body: the clip is made while the download still runs (its sound
// opens on the first bytes), the rest arrives later, and the captured output is the file's samples.
// Made after the download is done, without streaming, it plays the same samples.
TEST_F(AudioDownloadTest, ADownloadedWavPlaysTheFilesSamples)
{
    const int frames = 6000;
    const std::vector<float> samples = Samples(frames);
    const std::vector<unsigned char> wav = audiokit_test::makeWav(samples, 2, m_Rate, 32, true);
    const size_t stallAt = WavDataStart(wav) + 4096; // whole frames of 8 bytes
    ASSERT_GT(stallAt, 4096u);
    testserver::Response response;
    response.body.assign(wav.begin(), wav.end());
    response.contentType = "audio/wav";
    response.stallAfterBytes = stallAt;
    response.stallMs = 400;
    s_Server->script("GET", "/music/Theme.wav", response);

    for (const bool whileArriving : {true, false})
    {
        SCOPED_TRACE(whileArriving ? "streamed while arriving" : "made once downloaded");
        LogCapture log;
        WWW* www = CreateWWW(s_Server->httpUrl("/music/Theme.wav?v=1"), nullptr, -1, WWWHeaderMap());
        ASSERT_NE(www, nullptr);
        AudioClip* clip = nullptr;
        if (whileArriving)
        {
            iPhoneWWW& device = static_cast<iPhoneWWW&>(*www);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (device.GetRequest().GetBytesReceived() < stallAt && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_EQ(device.GetRequest().GetBytesReceived(), stallAt);
            clip = m_Module->CreateClipFromDownload(*www, true, false, 0);
            ASSERT_NE(clip, nullptr);
            ASSERT_TRUE(clip->GetSoundHandle().IsValid());
            FMOD_MODE mode = 0;
            clip->GetSoundHandle().GetInstance()->GetSound()->getMode(&mode);
            EXPECT_NE(mode & FMOD_CREATESTREAM, 0u);
            EXPECT_FALSE(www->IsDone());
            ASSERT_TRUE(RunFramesUntilDone(*www));
        }
        else
        {
            ASSERT_TRUE(RunFramesUntilDone(*www));
            clip = m_Module->CreateClipFromDownload(*www, false, false, 0);
            ASSERT_NE(clip, nullptr);
            ASSERT_TRUE(clip->GetSoundHandle().IsValid());
        }
        EXPECT_EQ(www->GetErrorText(), "");
        EXPECT_EQ(www->GetAudioClip(), clip);
        // The clip keeps the download alive through its own reference.
        www->Release();
        const std::vector<float> out = PlayAndCapture(*clip, unsigned(frames));
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], samples[i], 1e-6f) << i;
        EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
        Object::DeleteInstance(clip);
    }
}

// Downloads of types that cannot be played from a download give no clip, log their exact error and keep
// no reference on the download (the leak check sees a kept one).
TEST_F(AudioDownloadTest, UnplayableDownloadsGiveNoClip)
{
    s_Server->script("GET", "/a.ogg", testserver::Response());
    s_Server->script("GET", "/noextension", testserver::Response());
    struct Case
    {
        std::string path;
        std::string error;
    } cases[] = {
        {"/a.ogg", "Streaming of 'ogg' on this platform is not supported"},
        {"/noextension", "Unable to determine the audio type from the URL (" + s_Server->httpUrl("/noextension") +
                             ") . Please specify the type."},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        WWW* www = CreateWWW(s_Server->httpUrl(c.path), nullptr, -1, WWWHeaderMap());
        EXPECT_EQ(m_Module->CreateClipFromDownload(*www, true, false, 0), nullptr) << c.path;
        EXPECT_EQ(www->GetAudioClip(), nullptr) << c.path; // detached again with the adapter
        EXPECT_EQ(log.CountExact(c.error), 1u) << c.path;
        RunFramesUntilDone(*www);
        www->Release();
    }
    EXPECT_TRUE(m_Module->CanStreamFromURL("wav"));
    EXPECT_FALSE(m_Module->CanStreamFromURL("ogg"));
}
} // namespace
