#include "game/audio/GameAudioSettings.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void GameAudioSettings::Ctor()
{
    m_defaultMusicA = rt::NewObject<BundleAssetReference>();
    m_defaultMusicB = rt::NewObject<BundleAssetReference>();
}

void GameAudioSettings::ResolveReferences()
{
    ++m_resolveCount;
    ResolveOne(m_startSoundReference, m_startSound);
    ResolveOne(m_hintSoundReference, m_hintSound);
    ResolveOne(m_closeSoundReference, m_closeSound);
    ResolveOne(m_experienceSoundAReference, m_experienceSoundA);
    ResolveOne(m_experienceSoundBReference, m_experienceSoundB);
    ResolveList(m_soundArrayAReferences, m_soundArrayA, kSoundArrayACount);
    ResolveList(m_soundArrayBReferences, m_soundArrayB, kSoundArrayBCount);
    ResolveList(m_soundReferences, m_sounds, INT32_MAX);
}

void GameAudioSettings::ResolveOne(BundleAssetReference* reference, TorvoEngine::GameObject*& prefab)
{
    if (TorvoEngine::GameObject* sound = LoadTrack(reference); TorvoEngine::Object::op_Implicit(sound))
        prefab = sound;
}

void GameAudioSettings::ResolveList(rt::List<BundleAssetReference*>* references,
                                    rt::List<TorvoEngine::GameObject*>*& prefabs, int32_t limit)
{
    if (references == nullptr)
        return;
    if (prefabs == nullptr)
        prefabs = rt::NewObject<rt::List<TorvoEngine::GameObject*>>();
    const int32_t count = std::min(references->get_Count(), limit);
    for (int32_t i = 0; i < count; ++i)
    {
        while (prefabs->get_Count() <= i)
            prefabs->Add(nullptr);
        TorvoEngine::GameObject* sound = prefabs->get_Item(i);
        ResolveOne(references->get_Item(i), sound);
        prefabs->set_Item(i, sound);
    }
}

TorvoEngine::GameObject* GameAudioSettings::LoadTrack(BundleAssetReference* reference)
{
    return reference != nullptr ? reference->Load<TorvoEngine::GameObject>() : nullptr;
}

TorvoEngine::GameObject* GameAudioSettings::FindSound(rt::Object* key)
{
    auto* named = rt::As<TorvoEngine::Object>(key);
    return TorvoEngine::Object::op_Implicit(named) ? FindSoundNamed(named->get_name()) : nullptr;
}

TorvoEngine::GameObject* GameAudioSettings::FindSoundNamed(rt::String* key)
{
    if (key == nullptr || m_soundNames == nullptr || m_sounds == nullptr)
        return nullptr;
    const std::string name = rt::StringToUtf8(key);
    for (int32_t i = 0; i < m_soundNames->get_Count() && i < m_sounds->get_Count(); ++i)
        if (rt::String* entry = m_soundNames->get_Item(i);
            entry != nullptr && rt::StringToUtf8(entry) == name)
            return m_sounds->get_Item(i);
    return nullptr;
}

void GameAudioSettings::RegisterClass(rt::Image* image)
{
    using A = GameAudioSettings;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<A>(image, game::kGameNamespace, "GameAudioSettings",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_defaultMusicA", &A::m_defaultMusicA, Pub)
        .field("m_defaultMusicB", &A::m_defaultMusicB, Pub)
        .field("m_resolveCount", &A::m_resolveCount, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .field("m_modeOneMusic", &A::m_modeOneMusic, Pub)
        .field("m_modeTwoMusic", &A::m_modeTwoMusic, Pub)
        .field("m_modeTenMusic", &A::m_modeTenMusic, Pub)
        .field("m_modeTwelveMusic", &A::m_modeTwelveMusic, Pub)
        .field("m_seasonalMusic", &A::m_seasonalMusic, Pub)
        .field("m_modeElevenMusic", &A::m_modeElevenMusic, Pub)
        .field("m_startSoundReference", &A::m_startSoundReference, Pub)
        .field("m_startSound", &A::m_startSound, Pub)
        .field("m_hintSoundReference", &A::m_hintSoundReference, Pub)
        .field("m_hintSound", &A::m_hintSound, Pub)
        .field("m_closeSoundReference", &A::m_closeSoundReference, Pub)
        .field("m_closeSound", &A::m_closeSound, Pub)
        .field("m_experienceSoundAReference", &A::m_experienceSoundAReference, Pub)
        .field("m_experienceSoundA", &A::m_experienceSoundA, Pub)
        .field("m_experienceSoundBReference", &A::m_experienceSoundBReference, Pub)
        .field("m_experienceSoundB", &A::m_experienceSoundB, Pub)
        .field("m_soundArrayAReferences", &A::m_soundArrayAReferences, Pub)
        .field("m_soundArrayA", &A::m_soundArrayA, Pub)
        .field("m_soundArrayBReferences", &A::m_soundArrayBReferences, Pub)
        .field("m_soundArrayB", &A::m_soundArrayB, Pub)
        .field("m_soundNames", &A::m_soundNames, Pub)
        .field("m_sounds", &A::m_sounds, Pub)
        .field("m_soundReferences", &A::m_soundReferences, Pub)
        .constructor<&A::Ctor>()
        .method<&A::ResolveReferences>("ResolveReferences")
        .method<&A::get_StartSound>("get_StartSound")
        .method<&A::get_HintSound>("get_HintSound")
        .method<&A::get_CloseSound>("get_CloseSound")
        .method<&A::get_ExperienceSoundA>("get_ExperienceSoundA")
        .method<&A::get_ExperienceSoundB>("get_ExperienceSoundB")
        .method<&A::get_SoundArrayA>("get_SoundArrayA")
        .method<&A::get_SoundArrayB>("get_SoundArrayB")
        .method<&A::get_DefaultMusicA>("get_DefaultMusicA")
        .method<&A::get_DefaultMusicB>("get_DefaultMusicB")
        .method<&A::get_ModeOneMusic>("get_ModeOneMusic")
        .method<&A::get_ModeTwoMusic>("get_ModeTwoMusic")
        .method<&A::get_StateSixMusic>("get_StateSixMusic")
        .method<&A::get_LevelMusic>("get_LevelMusic")
        .method<&A::get_ModeTenMusic>("get_ModeTenMusic")
        .method<&A::get_ModeTwelveMusic>("get_ModeTwelveMusic")
        .method<&A::get_SeasonalMusic>("get_SeasonalMusic")
        .method<&A::FindSound>("FindSound")
        .method<&A::FindSoundNamed>("FindSoundNamed");
}
