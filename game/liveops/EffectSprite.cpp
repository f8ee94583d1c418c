/*
 * Shows an object's renderer for a set time: Play enables it, resets the shared elapsed time and
 * starts the coroutine that counts up to the duration and disables it again.
 */
#include "game/liveops/EffectSprite.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
namespace TE = TorvoEngine;
constexpr float kDefaultDuration = 0.5f;

void ShowRenderer(TE::Component* self, bool on)
{
    if (TE::Renderer* renderer = self->GetComponent<TE::Renderer>(); !TE::Object::RtIsNull(renderer))
        renderer->set_enabled(on);
}
} // namespace

void EffectSprite::Ctor()
{
    m_duration = kDefaultDuration;
    m_elapsed = 0.0f;
}

void EffectSprite::Play()
{
    rt::Frame frame;
    ShowRenderer(this, true);
    // Reset before the coroutine starts, because its loop tests this value at once and a finished
    // play leaves it at the duration or above.
    m_elapsed = 0.0f;
    StartCoroutine(RunTiming());
}

rt::Iterator EffectSprite::RunTiming()
{
    // Time is added after the wait: with 0.5 s and frames of 0.25 s the renderer goes off after
    // two. A duration of 0 hides it without waiting.
    while (m_elapsed < m_duration)
    {
        co_yield nullptr;
        m_elapsed += TE::Time::get_deltaTime();
    }
    ShowRenderer(this, false);
}

void EffectSprite::RegisterClass(rt::Image* image)
{
    using E = EffectSprite;
    rt::ClassBuilder<E, TE::MonoBehaviour>(image, game::kGameNamespace, "EffectSprite", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(E, m_duration, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(E, m_elapsed, rt::FieldAttr::Private)
        .constructor<&E::Ctor>()
        .TORVO_RT_METHOD(E, Play);
}
