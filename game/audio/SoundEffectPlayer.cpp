#include "game/audio/SoundEffectPlayer.h"

#include "engine/scripting/api/core/Transform.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void SoundEffectPlayer::Ctor()
{
    MonoBehaviour::Ctor();
    m_highlight = false;
    m_displayState = 3;
}

void SoundEffectPlayer::OnDestroy()
{
    if (s_instance == this)
        s_instance = nullptr;
}

SoundEffectPlayer* SoundEffectPlayer::get_Instance()
{
    return TorvoEngine::Object::RtIsNull(s_instance) ? nullptr : s_instance;
}

void SoundEffectPlayer::SetHighlight(bool value)
{
    m_highlight = value;
    if (value && m_displayState == 3)
    {
        m_displayState = 2;
        get_gameObject()->SetActive(true);
    }
    else if (!value && m_displayState == 2)
    {
        m_displayState = 3;
        get_transform()->set_localScale(TorvoEngine::Vector3{1.0f, 1.0f, 1.0f});
    }
}

void SoundEffectPlayer::PlayCounterSound(TorvoEngine::GameObject*, int32_t count, float delay)
{
    ++m_counterSounds;
    m_lastCount = count;
    m_lastDelay = delay;
    // The counter's listeners follow the running count.
    auto* event = rt::NewObject<CounterEvent>();
    event->m_count = count;
    EventManager::Send<CounterEvent>(event);
}

void SoundEffectPlayer::RegisterClass(rt::Image* image)
{
    using S = SoundEffectPlayer;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<S, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "SoundEffectPlayer",
                                                    rt::TypeAttr::Public)
        .field("m_highlight", &S::m_highlight, P)
        .field("m_displayState", &S::m_displayState, P)
        .field("m_counterSounds", &S::m_counterSounds, P)
        .field("m_lastCount", &S::m_lastCount, P)
        .field("m_lastDelay", &S::m_lastDelay, P)
        .staticField("s_instance", &S::s_instance, P | rt::FieldAttr::NotSerialized)
        .constructor<&S::Ctor>()
        .method<&S::Awake>("Awake")
        .method<&S::PlayCounterSound>("PlayCounterSound")
        .method<&S::OnDestroy>("OnDestroy")
        .method<&S::get_Instance>("get_Instance")
        .method<&S::SetHighlight>("SetHighlight");
}
