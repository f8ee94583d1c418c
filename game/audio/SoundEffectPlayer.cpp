#include "game/audio/SoundEffectPlayer.h"

#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Random.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/ClassBuilder.h"

void SoundEffectPlayer::Ctor()
{
    MonoBehaviour::Ctor();
    m_highlight = false;
    m_displayState = 3;
    m_burstEffect = nullptr;
    m_burstRadius = 1.5f;
    m_burstLifetime = 2.0f;
    m_enabled = false;
    m_burstSpawned = 0;
}

void SoundEffectPlayer::Enable()
{
    m_enabled = true;
    get_gameObject()->SetActive(true);
}

int32_t SoundEffectPlayer::Burst(TorvoEngine::GameObject* around, int32_t count, GameAction* done)
{
    namespace TE = TorvoEngine;
    int32_t spawned = 0;
    if (TE::Object::op_Implicit(m_burstEffect) && TE::Object::op_Implicit(around))
    {
        const TE::Vector3 centre = around->get_transform()->get_position();
        for (int32_t i = 0; i < count; ++i)
        {
            // A uniform point of the disc: the square root of a uniform draw spreads them by area.
            const float angle = TE::Random::Range(0.0f, 6.2831853f);
            const float distance = m_burstRadius * std::sqrt(TE::Random::Range(0.0f, 1.0f));
            const TE::Vector3 at{centre.x + distance * std::cos(angle), centre.y + distance * std::sin(angle),
                                 centre.z};
            auto* effect = rt::As<TE::GameObject>(TE::Object::Instantiate(m_burstEffect, at, TE::Quaternion::get_identity()));
            if (!TE::Object::op_Implicit(effect))
                continue;
            effect->get_transform()->set_position(at);
            effect->get_transform()->SetParent(get_transform(), true);
            effect->SetActive(true);
            TE::Object::Destroy(effect, m_burstLifetime);
            ++spawned;
        }
    }
    m_burstSpawned += spawned;
    if (done != nullptr)
        done->Invoke();
    return spawned;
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
        .field("m_burstEffect", &S::m_burstEffect, rt::FieldAttr::Public)
        .field("m_burstRadius", &S::m_burstRadius, rt::FieldAttr::Public)
        .field("m_burstLifetime", &S::m_burstLifetime, rt::FieldAttr::Public)
        .field("m_enabled", &S::m_enabled, P)
        .field("m_burstSpawned", &S::m_burstSpawned, P)
        .staticField("s_instance", &S::s_instance, P | rt::FieldAttr::NotSerialized)
        .constructor<&S::Ctor>()
        .method<&S::Awake>("Awake")
        .method<&S::PlayCounterSound>("PlayCounterSound")
        .method<&S::OnDestroy>("OnDestroy")
        .method<&S::get_Instance>("get_Instance")
        .method<&S::SetHighlight>("SetHighlight")
        .method<&S::Enable>("Enable")
        .method<&S::Burst>("Burst");
}
