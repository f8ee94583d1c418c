#include "game/audio/AudioManager.h"

#include "engine/scripting/api/audio/Audio.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void AudioManager::Play(TorvoEngine::AudioClip* clip)
{
    if (m_played == nullptr)
        m_played = rt::NewObject<rt::List<TorvoEngine::AudioClip*>>();
    m_played->Add(clip);
}

void AudioManager::RegisterClass(rt::Image* image)
{
    rt::ClassOf<Singleton<AudioManager>>();
    rt::ClassBuilder<AudioManager, Singleton<AudioManager>>(image, game::kGameNamespace, "AudioManager",
                                                            rt::TypeAttr::Public)
        .field("m_played", &AudioManager::m_played, rt::FieldAttr::Private)
        .method<&AudioManager::Play>("Play");
}
