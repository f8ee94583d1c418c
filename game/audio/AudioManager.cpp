#include "game/audio/AudioManager.h"

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

void AudioManager::Ctor()
{
    Singleton::Ctor();
    m_trackedInstances = rt::NewList<GameObject*>();
    m_trackedPitches = rt::NewList<float>();
}

namespace
{
int32_t IndexOfInstance(rt::List<GameObject*>* instances, GameObject* instance)
{
    for (int32_t i = 0; i < instances->get_Count(); ++i)
        if (instances->get_Item(i) == instance)
            return i;
    return -1;
}
} // namespace

int32_t AudioManager::get_LiveSourceCount()
{
    for (int32_t i = m_trackedInstances->get_Count() - 1; i >= 0; --i)
        if (!Object::op_Implicit(m_trackedInstances->get_Item(i)))
        {
            m_trackedInstances->RemoveAt(i);
            m_trackedPitches->RemoveAt(i);
        }
    return m_trackedInstances->get_Count();
}

GameObject* AudioManager::PlayTracked(GameObject* prefab, Transform* parent)
{
    if (!Object::op_Implicit(prefab) || get_LiveSourceCount() >= kMaxLiveSources)
        return nullptr;
    auto* instance = rt::As<GameObject>(Object::Instantiate(prefab, parent));
    if (instance == nullptr)
        return nullptr;
    m_trackedInstances->Add(instance);
    m_trackedPitches->Add(1.0f);
    return instance;
}

void AudioManager::StopTracked(GameObject* prefab, GameObject* instance)
{
    (void)prefab;
    const int32_t i = IndexOfInstance(m_trackedInstances, instance);
    if (instance == nullptr || i < 0)
        return;
    m_trackedInstances->RemoveAt(i);
    m_trackedPitches->RemoveAt(i);
    if (Object::op_Implicit(instance))
        Object::Destroy(instance);
}

void AudioManager::SetTrackedPitch(GameObject* instance, float pitch)
{
    const int32_t i = IndexOfInstance(m_trackedInstances, instance);
    if (instance != nullptr && i >= 0)
        m_trackedPitches->set_Item(i, pitch);
}

float AudioManager::GetTrackedPitch(GameObject* instance)
{
    const int32_t i = IndexOfInstance(m_trackedInstances, instance);
    return instance != nullptr && i >= 0 ? m_trackedPitches->get_Item(i) : 0.0f;
}

void AudioManager::Play(TorvoEngine::AudioClip* clip)
{
    if (m_played == nullptr)
        m_played = rt::NewObject<rt::List<TorvoEngine::AudioClip*>>();
    m_played->Add(clip);
}

void AudioManager::RegisterClass(rt::Image* image)
{
    using A = AudioManager;
    rt::ClassOf<Singleton<AudioManager>>();
    rt::ClassBuilder<A, Singleton<AudioManager>>(image, game::kGameNamespace, "AudioManager",
                                                 rt::TypeAttr::Public)
        .field("m_trackedInstances", &A::m_trackedInstances, rt::FieldAttr::Private)
        .field("m_trackedPitches", &A::m_trackedPitches, rt::FieldAttr::Private)
        .field("m_played", &A::m_played, rt::FieldAttr::Private)
        .constructor<&A::Ctor>()
        .method<&A::PlayTracked>("PlayTracked")
        .method<&A::StopTracked>("StopTracked")
        .method<&A::SetTrackedPitch>("SetTrackedPitch")
        .method<&A::GetTrackedPitch>("GetTrackedPitch")
        .method<&A::get_LiveSourceCount>("get_LiveSourceCount")
        .method<&A::Play>("Play");
}
