/*
 * Loads sound prefabs through their bundle references and hands out the audio sources on them.
 * LoadAll sends each preloaded entry through LoadSound, which loads the prefab, takes its source
 * and records it by asset name through IndexByName; after that the release bundle is unloaded. The
 * two sound getters read the sources kept in the entries, while FindLoaded reads the shared name
 * index, so both give null until a load has run. LoadSoundList does the same work for a list the
 * caller supplies.
 */
#include "game/audio/GameSoundTable.h"

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

TE::AudioSource* GameSoundTable::LoadSound(BundleAssetReference* reference)
{
    if (reference == nullptr)
        rt::RaiseNullReferenceException("%s", "a sound table entry has no reference");
    auto* prefab = reference->Load<TE::GameObject>();
    if (!TE::Object::op_Implicit(prefab))
        return nullptr;
    TE::AudioSource* source = prefab->GetComponent<TE::AudioSource>();
    IndexByName(reference, source);
    return source;
}

// The result is packed, so its indexes need not match those of `references`: with three references
// of which the second fails, the array has two sources and the third reference's source sits at
// index 1. A null entry inside the list is not skipped; LoadSound raises on it and no array is
// returned.
rt::Array<TE::AudioSource*>* GameSoundTable::LoadSoundList(rt::List<BundleAssetReference*>* references)
{
    if (references == nullptr)
        rt::RaiseNullReferenceException("%s", "a sound table list has no references");
    auto* loaded = rt::NewObject<rt::List<TE::AudioSource*>>();
    for (int32_t i = 0; i < references->get_Count(); ++i)
    {
        TE::AudioSource* source = LoadSound(references->get_Item(i));
        if (TE::Object::op_Implicit(source))
        {
            IndexByName(references->get_Item(i), source);
            loaded->Add(source);
        }
    }
    return loaded->ToArray();
}

// Reads `reference` without a check, so callers must pass one; LoadSound has already raised on
// null by the time it gets here.
void GameSoundTable::IndexByName(BundleAssetReference* reference, TE::AudioSource* source)
{
    if (m_byName == nullptr)
        m_byName = rt::NewObject<rt::Dictionary<rt::String*, TE::AudioSource*>>();
    rt::String* name = reference->get_AssetName();
    // A repeated LoadAll writes an entry's m_source again but leaves the source indexed under that
    // name as it was.
    if (name != nullptr && !m_byName->ContainsKey(name))
        m_byName->Add(name, source);
}

void GameSoundTable::LoadAll()
{
    if (m_carrierStrike != nullptr)
        m_carrierStrike->m_source = LoadSound(m_carrierStrike->m_reference);
    if (m_notification != nullptr)
        m_notification->m_source = LoadSound(m_notification->m_reference);
    // Comes last because the entries above are loaded through bundle references. An entry that
    // exists without a reference raises in LoadSound, which ends the pass before this unload.
    if (m_releaseReference != nullptr && !rt::StringIsNullOrEmpty(m_releaseReference->get_BundleName()))
        GameAssetBundleManager::UnloadBundle(m_releaseReference->get_BundleName(), false);
}

TE::AudioSource* GameSoundTable::FindLoaded(BundleAssetReference* reference)
{
    TE::AudioSource* source = nullptr;
    // A lookup here does not load anything. The name is checked as well as the reference, which
    // keeps a null key out of the dictionary.
    if (m_byName == nullptr || reference == nullptr || reference->get_AssetName() == nullptr)
        return nullptr;
    m_byName->TryGetValue(reference->get_AssetName(), &source);
    return source;
}

TE::AudioSource* GameSoundTable::get_CarrierStrikeSound()
{
    return m_carrierStrike != nullptr ? m_carrierStrike->m_source : nullptr;
}

TE::AudioSource* GameSoundTable::get_NotificationSound()
{
    return m_notification != nullptr ? m_notification->m_source : nullptr;
}

void SoundTableEntry::RegisterClass(rt::Image* image)
{
    using E = SoundTableEntry;
    // The source is marked NotSerialized: it is the result of a load at run time, and the
    // reference is what the game data stores.
    rt::ClassBuilder<E, rt::Object>(image, game::kGameNamespace, "SoundTableEntry",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(E, m_reference, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(E, m_source, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&E::Ctor>();
}

void SoundTableListEntry::RegisterClass(rt::Image* image)
{
    using E = SoundTableListEntry;
    rt::ClassBuilder<E, rt::Object>(image, game::kGameNamespace, "SoundTableListEntry",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(E, m_references, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(E, m_sources, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&E::Ctor>();
}

void GameSoundTable::RegisterClass(rt::Image* image)
{
    using T = GameSoundTable;
    SoundTableEntry::RegisterClass(image);
    SoundTableListEntry::RegisterClass(image);
    rt::ClassBuilder<T, rt::Object>(image, game::kGameNamespace, "GameSoundTable",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(T, m_carrierStrike, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(T, m_releaseReference, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(T, m_byName, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(T, m_notification, rt::FieldAttr::Public)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, LoadSound)
        .TORVO_RT_METHOD(T, LoadSoundList)
        .TORVO_RT_METHOD(T, IndexByName)
        .TORVO_RT_METHOD(T, LoadAll)
        .TORVO_RT_METHOD(T, FindLoaded)
        .TORVO_RT_METHOD(T, get_CarrierStrikeSound)
        .TORVO_RT_METHOD(T, get_NotificationSound);
}
