// The sound section of the game data: references to sound prefabs in an asset bundle. The preloaded
// entries are loaded in one pass when a level scene is set up; each then holds the audio source of its
// loaded prefab (or a list of them), and the table maps an asset name back to the source loaded first
// under it. After the pass the bundle named by the release reference is unloaded (the loaded sounds
// stay).
#pragma once

#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct AudioSource;
}
struct BundleAssetReference;

// One preloaded sound: its reference and, after loading, its prefab's audio source.
struct SoundTableEntry : rt::Object
{
    BundleAssetReference* m_reference;
    TorvoEngine::AudioSource* m_source;

    void Ctor() {}
    static void RegisterClass(rt::Image* image);
};

// A preloaded set of sounds (one picked by the caller): its references and the sources that loaded.
struct SoundTableListEntry : rt::Object
{
    rt::List<BundleAssetReference*>* m_references;
    rt::Array<TorvoEngine::AudioSource*>* m_sources;

    void Ctor() {}
    static void RegisterClass(rt::Image* image);
};

struct GameSoundTable : rt::Object
{
    // The preloaded entries, in loading order.
    // The carrier target's strike.
    SoundTableEntry* m_carrierStrike;
    // Names the bundle released after the pass.
    BundleAssetReference* m_releaseReference;
    // Asset name -> source, made on first use; the first source stored under a name stays.
    rt::Dictionary<rt::String*, TorvoEngine::AudioSource*>* m_byName;
    // The notification effect's sound (preloaded after the carrier target's strike).
    SoundTableEntry* m_notification;

    void Ctor() {}
    // The referenced prefab's audio source (indexed by the asset name), null when nothing loads; a null
    // reference raises the null-reference error.
    TorvoEngine::AudioSource* LoadSound(BundleAssetReference* reference);
    // The sources of the references that load, in order (failed ones left out).
    rt::Array<TorvoEngine::AudioSource*>* LoadSoundList(rt::List<BundleAssetReference*>* references);
    void IndexByName(BundleAssetReference* reference, TorvoEngine::AudioSource* source);
    // Loads every preloaded entry (again at each call), then unloads the release reference's bundle.
    void LoadAll();
    // The source loaded under the reference's asset name, or null.
    TorvoEngine::AudioSource* FindLoaded(BundleAssetReference* reference);
    // The strike's loaded source (null before LoadAll or when it did not load).
    TorvoEngine::AudioSource* get_CarrierStrikeSound();
    // The notification's loaded source (null before LoadAll or when it did not load).
    TorvoEngine::AudioSource* get_NotificationSound();

    static void RegisterClass(rt::Image* image);
};
