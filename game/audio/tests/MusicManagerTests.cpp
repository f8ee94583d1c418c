// The music manager on the game's test engine: a mode change into level play fades the old track to 0
// over 0.4 s of game time and starts the level track at 0.6 s, both frozen while time stands; modes 1,
// 2, 3 and 8 switch without a fade; one queued start per frame; a resumed track continues from where it
// stopped; the live track queued again while fading comes back to full volume without a restart; the
// building state fades 0.5 s into another track 0.7 s later; the device's music player silences the
// music at the next poll.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/audio/AudioManager.h"
#include "game/audio/GameAudioSettings.h"
#include "game/audio/MusicManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/FlowConstants.h"
#include "game/flow/GameSession.h"

namespace music_tests
{
using namespace TorvoEngine;
using gametest::NativeObject;
using gametest::NativeOf;
using gametest::ReplaceBody;
using TorvoEngine::icall::Id;

struct SourceState
{
    float volume = 1.0f;
    float time = 0.0f;
    bool playing = false;
    int plays = 0;
};
std::map<NativeObject*, SourceState> g_sources;
std::map<std::string, GameObject*> g_tracks;
bool g_deviceMusic = false;

SourceState& State(AudioSource* s)
{
    return g_sources[NativeOf(s)];
}

class Music : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ReplaceBody<Id::AudioSource_get_volume>([](AudioSource* s) -> float { return State(s).volume; });
        ReplaceBody<Id::AudioSource_set_volume>([](AudioSource* s, float v) { State(s).volume = v; });
        ReplaceBody<Id::AudioSource_get_time>([](AudioSource* s) -> float { return State(s).time; });
        ReplaceBody<Id::AudioSource_set_time>([](AudioSource* s, float v) { State(s).time = v; });
        ReplaceBody<Id::AudioSource_get_isPlaying>([](AudioSource* s) -> bool { return State(s).playing; });
        ReplaceBody<Id::AudioSource_Play>(
            [](AudioSource* s, uint64_t)
            {
                State(s).playing = true;
                ++State(s).plays;
            });
        ReplaceBody<Id::AudioSource_Stop>([](AudioSource* s) { State(s).playing = false; });
        ReplaceBody<Id::Object_GetOffsetOfInstanceIDInCPlusPlusObject>([]() -> int32_t { return 0; });
        ReplaceBody<Id::AudioSource_set_mute>([](AudioSource*, bool) {});
        ReplaceBody<Id::AudioListener_set_pause>([](bool) {});
        // A clone of a track: a new object of the same name whose source has the prefab's volume.
        ReplaceBody<Id::Object_Internal_CloneSingle>(
            [](Object* original) -> Object*
            {
                auto* prefab = rt::As<GameObject>(original);
                auto* clone = rt::NewObject<GameObject>(prefab->get_name());
                auto* source = clone->AddComponent<AudioSource>();
                State(source).volume = State(prefab->GetComponent<AudioSource>()).volume;
                return clone;
            });
        ReplaceBody<Id::Object_DestroyImmediate>([](Object* o, bool) { gametest::Destroy(o); });
        // The library's tracks are loaded assets: the same object at every load.
        ReplaceBody<Id::Resources_Load>(
            [](rt::String* path, rt::Object*) -> Object*
            {
                auto found = g_tracks.find(rt::StringToUtf8(path));
                return found != g_tracks.end() ? found->second : nullptr;
            });
    }
    static void TearDownTestSuite() { gametest::PutBackBodies(); }
    void SetUp() override
    {
        gametest::ResetEngine();
        g_sources.clear();
        g_tracks.clear();
        g_deviceMusic = false;
        MusicManager::s_systemMusicPlaying = false;
        MusicManager::s_musicPlayerQuery = [] { return g_deviceMusic; };
        audio = gametest::Create<GameAudioManager>();
        audio->Ctor();
        GameAudioManager::s_instance = audio;
        library = rt::NewObject<GameAudioSettings>();
        library->m_modeOneMusic = Track("Menu", 0.8f);
        library->m_modeTwoMusic = Track("Map", 0.5f);
        library->m_defaultMusicA = Track("Level", 1.0f);
        library->m_defaultMusicB = Track("Run", 0.6f);
        music = gametest::Create<MusicManager>();
        music->Ctor();
        music->m_soundLibrary = library;
        gametest::Engine().time = 10.0f;
        gametest::Engine().deltaTime = 0.1f;
    }
    void TearDown() override
    {
        MusicManager::s_musicPlayerQuery = nullptr;
        GameAudioManager::s_instance = nullptr;
        gametest::ResetEngine();
    }
    // A track prefab loaded under its name, with its source's volume.
    BundleAssetReference* Track(const char* name, float volume)
    {
        auto* prefab = rt::NewObject<GameObject>(rt::StringNew(name));
        State(prefab->AddComponent<AudioSource>()).volume = volume;
        g_tracks[std::string(name) + game::kGameObjectAssetSuffix] = prefab;
        auto* reference = rt::NewObject<BundleAssetReference>();
        reference->m_assetName = rt::StringNew(name);
        return reference;
    }
    static GameObject* Prefab(const char* name)
    {
        return g_tracks[std::string(name) + game::kGameObjectAssetSuffix];
    }
    std::string Live()
    {
        return Object::op_Implicit(music->m_currentMusic)
                   ? rt::StringToUtf8(music->m_currentMusic->get_name())
                   : "";
    }
    AudioSource* LiveSource() { return music->m_currentMusic->GetComponent<AudioSource>(); }
    // One frame of `dt` seconds of game time.
    void Frame(float dt)
    {
        gametest::Engine().deltaTime = dt;
        gametest::Engine().time += dt;
        music->Update();
    }

    GameAudioManager* audio = nullptr;
    GameAudioSettings* library = nullptr;
    MusicManager* music = nullptr;
};

// Resolving the library loads each named sound's reference in its place; a reference that loads nothing
// keeps the prefab the entry had, and missing entries are made.
TEST_F(Music, ResolvingTheLibraryLoadsTheNamedSoundsReferences)
{
    library->m_soundNames = rt::NewObject<rt::List<rt::String*>>();
    for (const char* name : {"pop", "thud", "bell"})
        library->m_soundNames->Add(rt::StringNew(name));
    GameObject* kept = rt::NewObject<GameObject>(rt::StringNew("Kept"));
    library->m_sounds = rt::NewObject<rt::List<GameObject*>>();
    library->m_sounds->Add(nullptr);
    library->m_sounds->Add(kept);
    library->m_soundReferences = rt::NewObject<rt::List<BundleAssetReference*>>();
    library->m_soundReferences->Add(Track("Pop", 1.0f));
    library->m_soundReferences->Add(rt::NewObject<BundleAssetReference>()); // no asset name
    library->m_soundReferences->Add(Track("Bell", 1.0f));
    library->ResolveReferences();
    EXPECT_EQ(library->m_resolveCount, 1);
    EXPECT_EQ(library->FindSoundNamed(rt::StringNew("pop")), Prefab("Pop"));
    EXPECT_EQ(library->FindSoundNamed(rt::StringNew("thud")), kept);
    EXPECT_EQ(library->FindSoundNamed(rt::StringNew("bell")), Prefab("Bell"));
}

// The same call loads the single sounds beside their references (a sound given directly stays when its
// reference loads nothing) and the two arrays, the first up to 30 entries and the second up to 10.
TEST_F(Music, ResolvingTheLibraryLoadsItsSingleSoundsAndTheTwoArraysUpToTheirSizes)
{
    GameObject* given = rt::NewObject<GameObject>(rt::StringNew("Given"));
    library->m_startSoundReference = Track("Start", 1.0f);
    library->m_hintSoundReference = Track("Hint", 1.0f);
    library->m_closeSound = given;
    library->m_closeSoundReference = rt::NewObject<BundleAssetReference>();
    library->m_experienceSoundBReference = Track("Bar", 1.0f);
    const struct
    {
        int32_t references;
        int32_t resolvedA; // of the first array, holding `references` entries
        int32_t resolvedB;
    } cases[] = {{0, 0, 0}, {4, 4, 4}, {10, 10, 10}, {11, 11, 10}, {31, 30, 10}};
    for (const auto& c : cases)
    {
        library->m_soundArrayAReferences = rt::NewObject<rt::List<BundleAssetReference*>>();
        library->m_soundArrayBReferences = rt::NewObject<rt::List<BundleAssetReference*>>();
        library->m_soundArrayA = nullptr;
        library->m_soundArrayB = nullptr;
        for (int32_t i = 0; i < c.references; ++i)
        {
            const std::string name = "Entry" + std::to_string(i);
            library->m_soundArrayAReferences->Add(Track(name.c_str(), 1.0f));
            library->m_soundArrayBReferences->Add(Track(name.c_str(), 1.0f));
        }
        library->ResolveReferences();
        ASSERT_NE(library->get_SoundArrayA(), nullptr);
        ASSERT_NE(library->get_SoundArrayB(), nullptr);
        EXPECT_EQ(library->get_SoundArrayA()->get_Count(), c.resolvedA) << c.references;
        EXPECT_EQ(library->get_SoundArrayB()->get_Count(), c.resolvedB) << c.references;
        if (c.resolvedA > 0)
        {
            EXPECT_EQ(library->get_SoundArrayA()->get_Item(c.resolvedA - 1),
                      Prefab(("Entry" + std::to_string(c.resolvedA - 1)).c_str()));
        }
    }
    EXPECT_EQ(library->get_StartSound(), Prefab("Start"));
    EXPECT_EQ(library->get_HintSound(), Prefab("Hint"));
    EXPECT_EQ(library->get_CloseSound(), given);
    EXPECT_EQ(library->get_ExperienceSoundA(), nullptr);
    EXPECT_EQ(library->get_ExperienceSoundB(), Prefab("Bar"));
}

TEST_F(Music, IntoLevelPlayTheOldTrackFadesOverFourTenthsAndTheLevelTrackStartsAtSixTenths)
{
    music->OnModeChanged(ModeChangedEvent{0, 1, nullptr});
    Frame(0.0f);
    ASSERT_EQ(Live(), "Menu");
    EXPECT_FLOAT_EQ(music->get_LiveVolume(), 0.8f);

    music->OnModeChanged(ModeChangedEvent{1, 4, nullptr});
    EXPECT_TRUE(music->m_fading);
    // Time stands: nothing fades and nothing starts.
    for (int i = 0; i < 5; ++i)
        Frame(0.0f);
    EXPECT_FLOAT_EQ(music->get_LiveVolume(), 0.8f);
    EXPECT_EQ(Live(), "Menu");
    // Linear to 0 over 0.4 s: 0.6 after 0.1 s, 0.4 after 0.2 s.
    Frame(0.1f);
    EXPECT_NEAR(music->get_LiveVolume(), 0.6f, 1e-5f);
    Frame(0.1f);
    EXPECT_NEAR(music->get_LiveVolume(), 0.4f, 1e-5f);
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_TRUE(Live().empty() || music->get_LiveVolume() < 1e-6f) << "silent at 0.4 s";
    Frame(0.1f);
    EXPECT_EQ(Live(), "") << "stopped once at 0, and at 0.5 s the new track is not due";
    EXPECT_FALSE(music->m_fading);
    Frame(0.1f);
    EXPECT_EQ(Live(), "Level") << "0.6 s";
    EXPECT_FLOAT_EQ(music->get_LiveVolume(), 1.0f);
    EXPECT_EQ(audio->m_persistentSources->get_Count(), 1)
        << "the old instance went, the new one is long-lived";
}

TEST_F(Music, ModesOneTwoThreeAndEightSwitchWithoutAFadeAndOneEntryStartsPerFrame)
{
    music->OnModeChanged(ModeChangedEvent{0, 1, nullptr});
    music->OnModeChanged(ModeChangedEvent{1, 2, nullptr});
    EXPECT_FALSE(music->m_fading);
    Frame(0.0f);
    EXPECT_EQ(Live(), "Menu") << "the first due entry this frame";
    Frame(0.0f);
    EXPECT_EQ(Live(), "Map") << "the second next frame, cutting the first";
    AudioSource* map = LiveSource();
    for (int32_t mode : {3, 8})
    {
        music->OnModeChanged(ModeChangedEvent{2, mode, nullptr});
        Frame(0.0f);
        EXPECT_EQ(LiveSource(), map) << "the same track plays on: mode " << mode;
        EXPECT_EQ(State(map).plays, 1);
    }
    // A mode change from 4 to 4 does not stop the music; leaving 4 cuts it at once.
    music->OnModeChanged(ModeChangedEvent{4, 4, nullptr});
    EXPECT_EQ(Live(), "Map");
    music->OnModeChanged(ModeChangedEvent{4, 6, nullptr});
    EXPECT_EQ(Live(), "");
}

TEST_F(Music, AResumedTrackContinuesWhereItStoppedAndTheLiveTrackQueuedWhileFadingComesBack)
{
    AudioSource* level = Prefab("Level")->GetComponent<AudioSource>();
    music->QueueMusic(level, false, 0.0f);
    Frame(0.0f);
    State(LiveSource()).time = 42.5f;
    music->StopMusic();
    music->QueueMusic(level, true, 0.0f);
    Frame(0.0f);
    EXPECT_FLOAT_EQ(State(LiveSource()).time, 42.5f);
    music->StopMusic();
    music->QueueMusic(level, false, 0.0f);
    Frame(0.0f);
    EXPECT_FLOAT_EQ(State(LiveSource()).time, 0.0f) << "resume off starts from the beginning";

    AudioSource* live = LiveSource();
    music->FadeOutMusic(1.0f);
    Frame(0.5f);
    EXPECT_NEAR(music->get_LiveVolume(), 0.5f, 1e-5f);
    music->QueueMusic(level, false, 0.0f);
    Frame(0.0f);
    EXPECT_FALSE(music->m_fading);
    EXPECT_EQ(LiveSource(), live);
    EXPECT_FLOAT_EQ(music->get_LiveVolume(), 1.0f);
    EXPECT_EQ(State(live).plays, 1) << "no restart";

    music->StopMusic();
    music->FadeOutMusic(0.4f);
    EXPECT_FALSE(music->m_fading) << "nothing to fade";
}

TEST_F(Music, TheBuildingStateFadesIntoAnotherTrackAndTheRunStateSwitchesAtOnce)
{
    music->OnModeChanged(ModeChangedEvent{0, 1, nullptr});
    Frame(0.0f);
    music->OnLevelStateChanged(GameStateChangedEvent{1, 0});
    EXPECT_TRUE(music->m_fading);
    Frame(0.5f);
    EXPECT_EQ(Live(), "") << "0.5 s fade";
    Frame(0.1f);
    EXPECT_EQ(Live(), "");
    Frame(0.1f);
    EXPECT_EQ(Live(), "Level") << "0.7 s";
    music->OnLevelStateChanged(GameStateChangedEvent{6, 1});
    Frame(0.0f);
    EXPECT_EQ(Live(), "Run");
    // Back to building: the level track resumes where it was.
    State(LiveSource()).time = 3.0f;
    music->OnLevelStateChanged(GameStateChangedEvent{1, 6});
    Frame(0.5f);
    Frame(0.2f);
    EXPECT_EQ(Live(), "Level");
    music->OnLevelStateChanged(GameStateChangedEvent{8, 6});
    EXPECT_TRUE(music->m_fading);
}

TEST_F(Music, TheDevicesMusicPlayerSilencesTheMusicAtTheNextPoll)
{
    music->OnModeChanged(ModeChangedEvent{0, 1, nullptr});
    Frame(0.0f);
    g_deviceMusic = true;
    Frame(0.0f);
    EXPECT_FLOAT_EQ(music->get_LiveVolume(), 0.8f) << "no timer: only polls change it";
    music->OnApplicationPause(false);
    EXPECT_FLOAT_EQ(music->get_LiveVolume(), 0.0f);
    EXPECT_TRUE(State(LiveSource()).playing) << "silent, still playing";
    music->OnModeChanged(ModeChangedEvent{1, 2, nullptr});
    Frame(0.0f);
    EXPECT_FLOAT_EQ(music->get_LiveVolume(), 0.0f) << "a new track starts silent too";
    g_deviceMusic = false;
    music->OnLevelStateChanged(GameStateChangedEvent{3, 1});
    EXPECT_FLOAT_EQ(music->get_LiveVolume(), 0.5f);
}
} // namespace music_tests
