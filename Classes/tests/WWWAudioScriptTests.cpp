// A script's audio clip from a download: the script-side WWW asks the audio module for the clip its
// download feeds, over the shell's web connections against the local test server on 127.0.0.1, and the
// clip plays the file's samples on the kit's capture output. The runtime starts as the player starts it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "Classes/Torvo/WWWConnection.h"
#include "Classes/tests/WebScriptTestRuntime.h"
#include "engine/audio/AudioClasses.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/sound/SoundChannel.h"
#include "engine/audio/sound/SoundManager.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/WWW.h"
#include "platform/audiokit/AudioKitTesting.h"
#include "platform/audiokit/tests/WavWriter.h"
#include "platform/net/UrlConnection.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"
#include "tools/testserver/TestServer.h"

namespace
{
using webscripttest::AfterStart;
using webscripttest::BeforeStop;
using webscripttest::s_Server;
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    setenv("TORVO_AUDIO_OUTPUT", "capture", 1);
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterGameManagerClassCallbacks();
        RegisterMonoManagerClassCallbacks();
        RegisterBehaviourClassCallbacks();
        RegisterAudioClassCallbacks();
    };
    startup.registerMessageHandlers = []
    {
        RegisterAudioModule();
        GetEngineInitCallbacks().initialize.Invoke();
    };
    startup.afterStart = &AfterStart;
    startup.beforeStop = &BeforeStop;
    startup.afterStop = [] { GetEngineInitCallbacks().cleanup.Invoke(); };
    return startup;
}

namespace
{
namespace TE = TorvoEngine;

class WWWAudioScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        net::SetTrustedCertificateFile(s_Server->caFile());
        m_Manager = CreateObjectOfClass<AudioManager>();
        m_Manager->Reset();
        SetManagerPtrInContext(kAudioManager, m_Manager);
        m_Manager->AfterLoad(0);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
        m_Manager->GetFMODSystem()->getSoftwareFormat(&m_Rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(kAudioManager, nullptr);
        Object::DeleteInstance(m_Manager);
    }
    static bool RunFramesUntilDone(TE::WWW* www)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!www->get_isDone() && std::chrono::steady_clock::now() < end)
        {
            GetPlayerLoopServices().completeWebRequests();
            GetPlayerLoopServices().audioUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return www->get_isDone();
    }
    // Plays the clip from its start and answers `frames` captured stereo frames (whole blocks captured).
    std::vector<float> PlayAndCapture(AudioClip& clip, unsigned frames)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (clip.GetLoadState() != SoundHandle::kLoadStateLoaded && std::chrono::steady_clock::now() < end)
        {
            GetPlayerLoopServices().audioUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(clip.GetLoadState(), SoundHandle::kLoadStateLoaded);
        SoundChannel channel = clip.CreateChannel(false);
        EXPECT_TRUE(channel.IsValid());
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
    int m_Rate = 0;
};
} // namespace

// The clip a script asks of a finished download plays the file's samples; asking again gives the same
// clip, and a download of a type no download plays gives none with its error.
TEST_F(WWWAudioScript, AScriptsClipFromADownloadPlaysTheFilesSamples)
{
    const int frames = 3000;
    std::vector<float> samples(size_t(frames) * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(int(i % 200) - 100) / 256.0f;
    const std::vector<unsigned char> wav = audiokit_test::makeWav(samples, 2, m_Rate, 32, true);
    testserver::Response response;
    response.body.assign(wav.begin(), wav.end());
    response.contentType = "audio/wav";
    s_Server->script("GET", "/music/Script.wav", response);

    auto* www = rt::NewObject<TE::WWW>(rt::StringNew(s_Server->httpUrl("/music/Script.wav").c_str()));
    ASSERT_TRUE(RunFramesUntilDone(www));
    TE::AudioClip* script = www->GetAudioClip(false, false);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(www->GetAudioClip(false, false), script) << "one clip per download";
    auto* clip = dynamic_instanceID_cast<AudioClip>(
        Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(script)));
    ASSERT_NE(clip, nullptr);
    const std::vector<float> out = PlayAndCapture(*clip, unsigned(frames));
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], samples[i], 1e-6f) << i;

    s_Server->script("GET", "/music/Script.ogg", testserver::Response());
    auto* ogg = rt::NewObject<TE::WWW>(rt::StringNew(s_Server->httpUrl("/music/Script.ogg").c_str()));
    ASSERT_TRUE(RunFramesUntilDone(ogg));
    objects_test::LogCapture log;
    EXPECT_EQ(ogg->GetAudioClip(false, true), nullptr);
    EXPECT_FALSE(log.Entries().empty()) << "the refused type says so";
    ogg->Dispose();
    www->Dispose();
    Object::DeleteInstance(clip);
}
