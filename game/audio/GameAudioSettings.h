// The game's sound library in its game data: the music references by purpose (loaded as prefab objects
// with an audio source) and the resolution of the library's bundle references once the bundles are
// ready. The level track and the running-level track are the two defaults the game flow reads when an
// episode has no music of its own.
#pragma once

#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct AudioSource;
struct GameObject;
} // namespace TorvoEngine

struct GameAudioSettings : rt::Object
{
    BundleAssetReference* m_defaultMusicA; // the level's track (building and mode 4)
    BundleAssetReference* m_defaultMusicB; // the running level's track (state 6)
    int32_t m_resolveCount;                // how often the references were resolved
    BundleAssetReference* m_modeOneMusic;
    BundleAssetReference* m_modeTwoMusic; // modes 2, 3 and 8
    BundleAssetReference* m_modeTenMusic;
    BundleAssetReference* m_modeTwelveMusic;
    BundleAssetReference* m_seasonalMusic; // mode 10 in December
    TorvoEngine::AudioSource* m_modeElevenMusic;
    // The named sounds: the prefab (an object with an audio source) of each name, index by index.
    rt::List<rt::String*>* m_soundNames;
    rt::List<TorvoEngine::GameObject*>* m_sounds;
    // The bundle references of the named sounds, index by index: resolving loads each into m_sounds.
    rt::List<BundleAssetReference*>* m_soundReferences;

    void Ctor();
    // Resolves the settings' asset references from the loaded bundles, in one call: each named sound
    // with a reference becomes its loaded prefab (a reference that loads nothing keeps what was there).
    void ResolveReferences();
    BundleAssetReference* get_DefaultMusicA() { return m_defaultMusicA; }
    BundleAssetReference* get_DefaultMusicB() { return m_defaultMusicB; }
    // Each loads the prefab object of one reference (null without one).
    TorvoEngine::GameObject* get_ModeOneMusic() { return LoadTrack(m_modeOneMusic); }
    TorvoEngine::GameObject* get_ModeTwoMusic() { return LoadTrack(m_modeTwoMusic); }
    TorvoEngine::GameObject* get_StateSixMusic() { return LoadTrack(m_defaultMusicB); }
    TorvoEngine::GameObject* get_LevelMusic() { return LoadTrack(m_defaultMusicA); }
    TorvoEngine::GameObject* get_ModeTenMusic() { return LoadTrack(m_modeTenMusic); }
    TorvoEngine::GameObject* get_ModeTwelveMusic() { return LoadTrack(m_modeTwelveMusic); }
    TorvoEngine::GameObject* get_SeasonalMusic() { return LoadTrack(m_seasonalMusic); }
    static TorvoEngine::GameObject* LoadTrack(BundleAssetReference* reference);
    // The sound stored under the key object's name; null for a missing key, name or list.
    TorvoEngine::GameObject* FindSound(rt::Object* key);
    // The sound stored under the name; null for a missing name or list.
    TorvoEngine::GameObject* FindSoundNamed(rt::String* name);

    static void RegisterClass(rt::Image* image);
};
