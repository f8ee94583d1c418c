// The audio settings of the game data as far as the game flow uses them: the two default music
// references and the resolution of the settings' bundle references once the bundles are ready.
#pragma once

#include "game/flow/AssetBundleRecords.h"

struct GameAudioSettings : rt::Object
{
    BundleAssetReference* m_defaultMusicA;
    BundleAssetReference* m_defaultMusicB;
    int32_t m_resolveCount; // how often the references were resolved

    void Ctor();
    // Resolves the settings' asset references from the loaded bundles.
    void ResolveReferences() { ++m_resolveCount; }
    BundleAssetReference* get_DefaultMusicA() { return m_defaultMusicA; }
    BundleAssetReference* get_DefaultMusicB() { return m_defaultMusicB; }

    static void RegisterClass(rt::Image* image);
};
