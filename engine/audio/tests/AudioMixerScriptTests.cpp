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
#include "engine/audio/mixer/AudioMixer.h"
#include "engine/audio/mixer/AudioMixerConstantWriter.h"
#include "engine/audio/mixer/AudioMixerGroup.h"
#include "engine/audio/mixer/AudioMixerSnapshot.h"
#include "engine/audio/tests/AudioCaptureTestSupport.h"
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

class AudioMixerScriptTest : public audio_test::GameObjectCaptureTest
{
protected:
    void SetUp() override
    {
        static std::once_flag once;
        std::call_once(once, [] { RegisterAudioBindings(); });
        GameObjectCaptureTest::SetUp();
        // Master with one child, Music; snapshot Full has every group at 0 dB, Quiet has Music at -20 dB;
        // Music's volume is exposed as "MusicVolume".
        MixerConstant constant;
        constant.groups = {{-1, 0, 1, false, false, false}, {0, 2, 3, false, false, false}};
        constant.groupGUIDs = {{1, 2, 3, 4}, {5, 6, 7, 8}};
        constant.groupNames = {"Master", "Music"};
        constant.snapshots = {{{0.0f, 1.0f, 0.0f, 1.0f}, 0, {}}, {{0.0f, 1.0f, -20.0f, 1.0f}, 0, {}}};
        constant.valueCount = 4;
        constant.exposedValueIndexes = {2};

        m_Mixer = CreateObjectOfClass<AudioMixer>();
        m_Mixer->SetName("Mix");
        m_Mixer->m_EnableSuspend = false;
        m_Mixer->m_MixerConstant = MixerBlockWriter().Write(constant);
        m_Mixer->m_ExposedParameters = {"MusicVolume"};
        const char* const groupNames[] = {"Master", "Music"};
        for (int g = 0; g < 2; ++g)
        {
            m_Groups[g] = CreateObjectOfClass<AudioMixerGroup>();
            m_Groups[g]->SetName(groupNames[g]);
            m_Groups[g]->m_AudioMixer = m_Mixer;
            m_Groups[g]->m_GroupID.words = constant.groupGUIDs[size_t(g)];
        }
        m_Mixer->m_MasterGroup = m_Groups[0];
        const char* const snapshotNames[] = {"Full", "Quiet"};
        for (int s = 0; s < 2; ++s)
        {
            m_Snapshots[s] = CreateObjectOfClass<AudioMixerSnapshot>();
            m_Snapshots[s]->SetName(snapshotNames[s]);
            m_Snapshots[s]->m_AudioMixer = m_Mixer;
            m_Mixer->m_Snapshots.push_back(m_Snapshots[s]);
        }
        m_Mixer->m_StartSnapshot = m_Snapshots[0];
        m_Script = ScriptOf<TE::AudioMixer>(m_Mixer);
    }
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
            DestroyObject(go);
        m_Objects.clear();
        DestroyObject(m_Mixer);
        for (AudioMixerGroup* group : m_Groups)
            DestroyObject(group);
        for (AudioMixerSnapshot* snapshot : m_Snapshots)
            DestroyObject(snapshot);
        GameObjectCaptureTest::TearDown();
    }

    unsigned Block() const
    {
        unsigned int block = 0;
        int buffers = 0;
        Kit()->getDSPBufferSize(&block, &buffers);
        return block;
    }
    // The left sample of the last frame of four blocks, after one frame of the mixer.
    float Heard()
    {
        Frame();
        const std::vector<float> out = audio_test::CaptureFrames(Kit(), 4 * Block());
        return out[out.size() - 2];
    }
    // A looping stereo source of level 0.5 that a script puts on the mixer's Music group.
    AudioSource* PlayOnMusic()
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
        TE::AudioMixerGroup* music = m_Script->FindMatchingGroups(rt::StringNew("Master/Music"))->operator[](0);
        auto* script = ScriptOf<TE::AudioSource>(source);
        script->set_outputAudioMixerGroup(music);
        EXPECT_EQ(NativeOf(script->get_outputAudioMixerGroup()), m_Groups[1]);
        source->Play();
        return source;
    }

    AudioMixer* m_Mixer = nullptr;
    AudioMixerGroup* m_Groups[2] = {};
    AudioMixerSnapshot* m_Snapshots[2] = {};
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
