// A mixer asset as scripts reach it, with the script runtime started as the player starts it, heard on the
// kit's capture output: a script finds a snapshot by name and moves to it, blends two snapshots by weight,
// pins an exposed parameter and lets it go, lists the groups under a path, and puts a source on a group.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/AudioBindings.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/tests/AudioCaptureTestSupport.h"
#include "engine/audio/tests/TwoGroupMixerTest.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/player/startup/tests/ScriptRuntimeTestStartup.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/TextAsset.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/audio/Audio.h"

namespace TE = TorvoEngine;
using objects_test::LogCapture;

// The audio classes on game objects and the kit's capture output, then the player's script runtime start
// (the engine's script classes and native bodies) with the managers scripts need.
TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup = audio_test::CaptureOutputStartup(true);
    startup.beforeStart = [] { RegisterLazyScriptCache(); };
    startup.registerClasses = []
    {
        audio_test::RegisterAudioClassesOnGameObjects();
        RegisterDelayedCallManagerClassCallbacks();
        RegisterTagManagerClassCallbacks();
        RegisterMonoBehaviourClassCallbacks();
        RegisterTextAssetClassCallbacks();
        RegisterMonoScriptClassCallbacks();
        RegisterMonoManagerClassCallbacks();
    };
    startup.batchDelete = true;
    startup.afterStart = [] { return script_test::StartScriptRuntimeWithManagers(); };
    startup.beforeStop = [] { script_test::StopScriptRuntimeWithManagers(); };
    return startup;
}

namespace
{
template <class Script> Script* ScriptOf(Object* native)
{
    return reinterpret_cast<Script*>(Scripting::GetOrCreateScriptingObject(native));
}
Object* NativeOf(void* script)
{
    return Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(script));
}

class AudioMixerScriptTest : public audio_test::TwoGroupMixerTest
{
protected:
    void SetUp() override
    {
        static std::once_flag once;
        std::call_once(once, [] { RegisterAudioBindings(); });
        TwoGroupMixerTest::SetUp();
        // Music's volume is exposed as "MusicVolume".
        MakeMixer({"MusicVolume"}, {2});
        m_Script = ScriptOf<TE::AudioMixer>(m_Mixer);
    }
    // The left sample of the last frame of four blocks, after one frame of the mixer.
    float Heard()
    {
        Frame();
        const std::vector<float> out = audio_test::CaptureFrames(Kit(), 4 * Block());
        return out[out.size() - 2];
    }
    // A looping stereo source of level 0.5 that a script puts on the mixer's Music group.
    AudioSource* PlayOnMusic() { return Play(true); }
    AudioSource* Play(bool onMusic)
    {
        const std::string path = (m_Dir / "clip.resource").string();
        m_Clips.push_back(audio_test::MakeConstantClip(path, m_Rate, 0.5f, m_Rate, 0, false));
        const char* const classes[] = {"Transform", "AudioSource", nullptr};
        GameObject* go = CreateGameObject("source", classes);
        m_Objects.push_back(go);
        AudioSource* source = go->QueryComponent<AudioSource>();
        source->Reset();
        source->SetAudioClip(m_Clips.back());
        source->SetLoop(true);
        if (onMusic)
            MoveToMusic(*source);
        source->Play();
        return source;
    }

    void MoveToMusic(AudioSource& source)
    {
        TE::AudioMixerGroup* music = m_Script->FindMatchingGroups(rt::StringNew("Master/Music"))->operator[](0);
        auto* script = ScriptOf<TE::AudioSource>(&source);
        script->set_outputAudioMixerGroup(music);
        EXPECT_EQ(NativeOf(script->get_outputAudioMixerGroup()), m_Groups[1]);
    }

    TE::AudioMixer* m_Script = nullptr;
};
} // namespace

TEST_F(AudioMixerScriptTest, AScriptFindsTheGroupsUnderAPathAndTheSnapshotsByName)
{
    struct Case
    {
        const char* path;
        std::vector<AudioMixerGroup*> groups;
    };
    const Case cases[] = {
        {"", {m_Groups[0], m_Groups[1]}},
        {"Master", {m_Groups[0], m_Groups[1]}},
        {"Master/Music", {m_Groups[1]}},
        {"Master/Mus", {}},
        {"Music", {}},
    };
    for (const Case& c : cases)
    {
        rt::Array<TE::AudioMixerGroup*>* found = m_Script->FindMatchingGroups(rt::StringNew(c.path));
        std::vector<Object*> natives;
        for (int32_t i = 0; i < found->Length(); ++i)
            natives.push_back(NativeOf((*found)[i]));
        EXPECT_EQ(natives, std::vector<Object*>(c.groups.begin(), c.groups.end())) << "'" << c.path << "'";
    }
    TE::AudioMixerSnapshot* quiet = m_Script->FindSnapshot(rt::StringNew("Quiet"));
    EXPECT_EQ(NativeOf(quiet), m_Snapshots[1]);
    EXPECT_EQ(NativeOf(quiet->get_audioMixer()), m_Mixer);
    EXPECT_EQ(m_Script->FindSnapshot(rt::StringNew("Loud")), nullptr);
    EXPECT_EQ(NativeOf(m_Script->FindMatchingGroups(rt::StringNew("Master"))->operator[](1)->get_audioMixer()),
              m_Mixer);
}

// What a script asks of the mixer is heard: a snapshot at once, an even blend of Full (0 dB) and Quiet
// (-20 dB) at -10 dB, and the exposed Music volume pinned at -6 dB until the script clears it.
TEST_F(AudioMixerScriptTest, AScriptsSnapshotsBlendsAndExposedParametersAreHeard)
{
    LogCapture log;
    PlayOnMusic();
    EXPECT_NEAR(Heard(), 0.5f, 1e-3f) << "the start snapshot holds Music at 0 dB";

    m_Script->FindSnapshot(rt::StringNew("Quiet"))->TransitionTo(0.0f);
    EXPECT_NEAR(Heard(), 0.05f, 1e-3f);

    auto* snapshots = rt::NewArray<TE::AudioMixerSnapshot*>(2);
    (*snapshots)[0] = m_Script->FindSnapshot(rt::StringNew("Full"));
    (*snapshots)[1] = m_Script->FindSnapshot(rt::StringNew("Quiet"));
    auto* weights = rt::NewArray<float>(2);
    (*weights)[0] = 1.0f;
    (*weights)[1] = 1.0f;
    m_Script->TransitionToSnapshots(snapshots, weights, 0.0f);
    EXPECT_NEAR(Heard(), 0.5f * std::pow(10.0f, -10.0f / 20.0f), 2e-3f);

    float value = 0.0f;
    EXPECT_TRUE(m_Script->GetFloat(rt::StringNew("MusicVolume"), value));
    EXPECT_NEAR(value, -10.0f, 1e-4f);
    EXPECT_TRUE(m_Script->SetFloat(rt::StringNew("MusicVolume"), -6.0f));
    EXPECT_NEAR(Heard(), 0.5f * 0.501f, 2e-3f);
    EXPECT_TRUE(m_Script->GetFloat(rt::StringNew("MusicVolume"), value));
    EXPECT_FLOAT_EQ(value, -6.0f);
    // A snapshot does not move a pinned parameter.
    m_Script->FindSnapshot(rt::StringNew("Full"))->TransitionTo(0.0f);
    EXPECT_NEAR(Heard(), 0.5f * 0.501f, 2e-3f);
    EXPECT_TRUE(m_Script->ClearFloat(rt::StringNew("MusicVolume")));
    EXPECT_NEAR(Heard(), 0.5f, 1e-3f);
    EXPECT_FALSE(m_Script->SetFloat(rt::StringNew("Unknown"), 0.0f));
    EXPECT_FALSE(m_Script->GetFloat(rt::StringNew("Unknown"), value));
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;

    // Weights that do not fit the snapshots change nothing and say so.
    (*weights)[0] = 0.0f;
    (*weights)[1] = 0.0f;
    m_Script->TransitionToSnapshots(snapshots, weights, 0.0f);
    EXPECT_NEAR(Heard(), 0.5f, 1e-3f);
    EXPECT_EQ(log.Count("TransitionToSnapshots needs one positive weight for each snapshot of this mixer"), 1u);
}

// An output group a script sets while the source plays takes the source over at once, and clearing it
// sends the source back to the manager's groups: with Music at -20 dB, the source is heard at 0.05 from
// the next frame, not only from its next play.
TEST_F(AudioMixerScriptTest, AnOutputGroupSetWhileTheSourcePlaysRoutesItAtOnce)
{
    LogCapture log;
    AudioSource* source = Play(false);
    m_Script->FindSnapshot(rt::StringNew("Quiet"))->TransitionTo(0.0f);
    EXPECT_NEAR(Heard(), 0.5f, 1e-3f) << "not on the mixer yet";
    MoveToMusic(*source);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_NEAR(Heard(), 0.05f, 1e-3f) << "on Music while it plays";
    ScriptOf<TE::AudioSource>(source)->set_outputAudioMixerGroup(nullptr);
    EXPECT_NEAR(Heard(), 0.5f, 1e-3f) << "off the mixer again";
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
}
