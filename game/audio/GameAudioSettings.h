// The game's sound library in its game data: the music references by purpose (loaded as prefab objects
// with an audio source), the single sounds the game plays by purpose, two sound arrays and the sounds
// stored by name, and the resolution of the library's bundle references once the bundles are ready.
// The level track and the running-level track are the two defaults the game flow reads when an episode
// has no music of its own.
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
    // The single sounds: each bundle reference is loaded into the prefab beside it when the references
    // resolve; a prefab may also be given directly. The level's run start, the hint's opening and
    // closing, and the experience bar's two sounds.
    BundleAssetReference* m_startSoundReference;
    TorvoEngine::GameObject* m_startSound;
    BundleAssetReference* m_hintSoundReference;
    TorvoEngine::GameObject* m_hintSound;
    BundleAssetReference* m_closeSoundReference;
    TorvoEngine::GameObject* m_closeSound;
    BundleAssetReference* m_experienceSoundAReference;
    TorvoEngine::GameObject* m_experienceSoundA;
    BundleAssetReference* m_experienceSoundBReference;
    TorvoEngine::GameObject* m_experienceSoundB;
    // The two sound arrays, references and prefabs index by index: resolving loads the first 30
    // entries of the first and the first 10 of the second.
    static constexpr int32_t kSoundArrayACount = 30;
    static constexpr int32_t kSoundArrayBCount = 10;
    rt::List<BundleAssetReference*>* m_soundArrayAReferences;
    rt::List<TorvoEngine::GameObject*>* m_soundArrayA;
    rt::List<BundleAssetReference*>* m_soundArrayBReferences;
    rt::List<TorvoEngine::GameObject*>* m_soundArrayB;
    // The named sounds: the prefab (an object with an audio source) of each name, index by index.
    rt::List<rt::String*>* m_soundNames;
    rt::List<TorvoEngine::GameObject*>* m_sounds;
    // The bundle references of the named sounds, index by index: resolving loads each into m_sounds.
    rt::List<BundleAssetReference*>* m_soundReferences;

    void Ctor();
    // Resolves the settings' asset references from the loaded bundles, in one call: each single sound,
    // array entry and named sound with a reference becomes its loaded prefab (a reference that loads
    // nothing keeps what was there).
    void ResolveReferences();
    TorvoEngine::GameObject* get_StartSound() { return m_startSound; }
    TorvoEngine::GameObject* get_HintSound() { return m_hintSound; }
    TorvoEngine::GameObject* get_CloseSound() { return m_closeSound; }
    TorvoEngine::GameObject* get_ExperienceSoundA() { return m_experienceSoundA; }
    TorvoEngine::GameObject* get_ExperienceSoundB() { return m_experienceSoundB; }
    rt::List<TorvoEngine::GameObject*>* get_SoundArrayA() { return m_soundArrayA; }
    rt::List<TorvoEngine::GameObject*>* get_SoundArrayB() { return m_soundArrayB; }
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

private:
    // Loads up to `limit` references into the prefab list, which grows to match (made when missing).
    static void ResolveList(rt::List<BundleAssetReference*>* references,
                            rt::List<TorvoEngine::GameObject*>*& prefabs, int32_t limit);
    static void ResolveOne(BundleAssetReference* reference, TorvoEngine::GameObject*& prefab);
};
