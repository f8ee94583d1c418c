/*
 * Holds the game's sound prefabs and fills them from asset bundle references. ResolveReferences
 * goes through the references and overwrites a prefab when its load succeeds, so a prefab assigned
 * beforehand serves as the fallback. Sounds can then be looked up by name through two lists
 * matched by index, m_soundNames and m_sounds. A lookup made before the references are resolved
 * sees just the prefabs assigned so far.
 */
#include "game/audio/GameAudioSettings.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

// Only these two references are created here, so the rest may be null, which LoadTrack accepts.
void GameAudioSettings::Ctor()
{
    m_defaultMusicA = rt::NewObject<BundleAssetReference>();
    m_defaultMusicB = rt::NewObject<BundleAssetReference>();
}

// It can be called again: each pass loads every reference anew, and slots whose load fails keep
// what an earlier pass put there.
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
    // The named sounds have no fixed number, so the limit is set high enough that the length of
    // the reference list decides.
    ResolveList(m_soundReferences, m_sounds, INT32_MAX);
}

// The prefab is passed by reference and left untouched on failure, whether the reference is null
// or its load gives nothing.
void GameAudioSettings::ResolveOne(BundleAssetReference* reference, TorvoEngine::GameObject*& prefab)
{
    if (TorvoEngine::GameObject* sound = LoadTrack(reference); TorvoEngine::Object::op_Implicit(sound))
        prefab = sound;
}

// Slot i of the prefabs belongs to reference i. With 5 references and a limit of 3, the first 3
// slots are handled and any further prefabs stay as they are. A null reference list changes
// nothing, while a missing prefab list is created.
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
        // A short list is padded with null so that the index exists. If the load then fails, the
        // empty slot remains and later sounds keep their positions, which the lookup by name
        // depends on.
        while (prefabs->get_Count() <= i)
            prefabs->Add(nullptr);
        // The current entry is copied out first because ResolveOne needs a variable to write to.
        // After a failed load the same value is put back.
        TorvoEngine::GameObject* sound = prefabs->get_Item(i);
        ResolveOne(references->get_Item(i), sound);
        prefabs->set_Item(i, sound);
    }
}

TorvoEngine::GameObject* GameAudioSettings::LoadTrack(BundleAssetReference* reference)
{
    return reference != nullptr ? reference->Load<TorvoEngine::GameObject>() : nullptr;
}

// The key is an engine object whose name selects the sound. A null key or an object of another
// kind finds nothing.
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
    // The search ends at the shorter of the two lists, so a name without a slot is not found. The
    // comparison is exact, including upper and lower case, and the first of several equal names
    // wins. A match whose slot is still empty returns nullptr, just as an unknown name does.
    for (int32_t i = 0; i < m_soundNames->get_Count() && i < m_sounds->get_Count(); ++i)
        if (rt::String* entry = m_soundNames->get_Item(i);
            entry != nullptr && rt::StringToUtf8(entry) == name)
            return m_sounds->get_Item(i);
    return nullptr;
}

// The resolve counter is private and not serialized, since it describes the running session; the
// references and prefabs are public, serializable settings.
void GameAudioSettings::RegisterClass(rt::Image* image)
{
    using A = GameAudioSettings;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<A>(image, game::kGameNamespace, "GameAudioSettings",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(A, m_defaultMusicA, Pub)
        .TORVO_RT_FIELD(A, m_defaultMusicB, Pub)
        .TORVO_RT_FIELD(A, m_resolveCount, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(A, m_modeOneMusic, Pub)
        .TORVO_RT_FIELD(A, m_modeTwoMusic, Pub)
        .TORVO_RT_FIELD(A, m_modeTenMusic, Pub)
        .TORVO_RT_FIELD(A, m_modeTwelveMusic, Pub)
        .TORVO_RT_FIELD(A, m_seasonalMusic, Pub)
        .TORVO_RT_FIELD(A, m_modeElevenMusic, Pub)
        .TORVO_RT_FIELD(A, m_startSoundReference, Pub)
        .TORVO_RT_FIELD(A, m_startSound, Pub)
        .TORVO_RT_FIELD(A, m_hintSoundReference, Pub)
        .TORVO_RT_FIELD(A, m_hintSound, Pub)
        .TORVO_RT_FIELD(A, m_closeSoundReference, Pub)
        .TORVO_RT_FIELD(A, m_closeSound, Pub)
        .TORVO_RT_FIELD(A, m_experienceSoundAReference, Pub)
        .TORVO_RT_FIELD(A, m_experienceSoundA, Pub)
        .TORVO_RT_FIELD(A, m_experienceSoundBReference, Pub)
        .TORVO_RT_FIELD(A, m_experienceSoundB, Pub)
        .TORVO_RT_FIELD(A, m_soundArrayAReferences, Pub)
        .TORVO_RT_FIELD(A, m_soundArrayA, Pub)
        .TORVO_RT_FIELD(A, m_soundArrayBReferences, Pub)
        .TORVO_RT_FIELD(A, m_soundArrayB, Pub)
        .TORVO_RT_FIELD(A, m_soundNames, Pub)
        .TORVO_RT_FIELD(A, m_sounds, Pub)
        .TORVO_RT_FIELD(A, m_soundReferences, Pub)
        .constructor<&A::Ctor>()
        .TORVO_RT_METHOD(A, ResolveReferences)
        .TORVO_RT_METHOD(A, get_StartSound)
        .TORVO_RT_METHOD(A, get_HintSound)
        .TORVO_RT_METHOD(A, get_CloseSound)
        .TORVO_RT_METHOD(A, get_ExperienceSoundA)
        .TORVO_RT_METHOD(A, get_ExperienceSoundB)
        .TORVO_RT_METHOD(A, get_SoundArrayA)
        .TORVO_RT_METHOD(A, get_SoundArrayB)
        .TORVO_RT_METHOD(A, get_DefaultMusicA)
        .TORVO_RT_METHOD(A, get_DefaultMusicB)
        .TORVO_RT_METHOD(A, get_ModeOneMusic)
        .TORVO_RT_METHOD(A, get_ModeTwoMusic)
        .TORVO_RT_METHOD(A, get_StateSixMusic)
        .TORVO_RT_METHOD(A, get_LevelMusic)
        .TORVO_RT_METHOD(A, get_ModeTenMusic)
        .TORVO_RT_METHOD(A, get_ModeTwelveMusic)
        .TORVO_RT_METHOD(A, get_SeasonalMusic)
        .TORVO_RT_METHOD(A, FindSound)
        .TORVO_RT_METHOD(A, FindSoundNamed);
}
