/*
 * Spawns short-lived effect copies, switches the highlight display and handles counter ticks for
 * the whole game. Both burst calls share SpawnBurst, and PlayEffectAt follows the same steps for a
 * single copy: instantiate, place, parent to the player, activate, and schedule the removal.
 * Copies are not tracked afterwards, as the delayed Destroy clears them. SetHighlight is a
 * two-state switch that acts only on a change, while PlayCounterSound records each request, plays
 * the clip if it can and then sends an event.
 */
#include "game/audio/SoundEffectPlayer.h"

#include <cmath>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/ClassBuilder.h"

// The highlight flag and the display state must start out in agreement: state 3 goes with false,
// and SetHighlight(true) switches the display only from state 3.
void SoundEffectPlayer::Ctor()
{
    Singleton::Ctor();
    m_highlight = false;
    m_displayState = 3;
    m_texts = rt::NewObject<rt::List<TorvoEngine::TextMesh*>>();
    m_burstEffect = nullptr;
    m_burstRadius = 1.5f;
    m_burstLifetime = 2.0f;
    m_enabled = false;
    m_burstSpawned = 0;
}

SoundEffectPlayer* SoundEffectPlayer::Enable()
{
    m_enabled = true;
    get_gameObject()->SetActive(true);
    // Returning the player lets a caller chain the next call, such as a burst, onto Enable.
    return this;
}

// Shared by Burst and PlayBurst. A zero or negative count never enters the loop and gives 0.
int32_t SoundEffectPlayer::SpawnBurst(TorvoEngine::GameObject* prefab, TorvoEngine::GameObject* around,
                                      int32_t count)
{
    namespace TE = TorvoEngine;
    if (!TE::Object::op_Implicit(prefab) || !TE::Object::op_Implicit(around))
        return 0;
    int32_t spawned = 0;
    // Read once, so the whole burst surrounds the place where the object stood at the call. The
    // offsets are in x and y only, and each copy keeps the centre's z.
    const TE::Vector3 centre = around->get_transform()->get_position();
    for (int32_t i = 0; i < count; ++i)
    {
        // A uniform point of the disc: the square root of a uniform draw spreads them by area.
        const float angle = TE::Random::Range(0.0f, 6.2831853f);
        // With a radius of 1.5, a draw of 0.25 gives a distance of 0.75. So a quarter of the
        // copies land within half the radius, which is a quarter of the disc's area; without the
        // root, half of them would crowd in there.
        const float distance = m_burstRadius * std::sqrt(TE::Random::Range(0.0f, 1.0f));
        const TE::Vector3 at{centre.x + distance * std::cos(angle), centre.y + distance * std::sin(angle),
                             centre.z};
        auto* effect =
            rt::As<TE::GameObject>(TE::Object::Instantiate(prefab, at, TE::Quaternion::get_identity()));
        // A copy that could not be made is skipped and not counted, so the result can be lower
        // than the count asked for.
        if (!TE::Object::op_Implicit(effect))
            continue;
        effect->get_transform()->set_position(at);
        // Parented after it is placed, with `true` asking to keep the world position, so the
        // player's own transform does not shift the copy.
        effect->get_transform()->SetParent(get_transform(), true);
        // Activated last, so a copy of an inactive prefab also shows, and does so at its final
        // place.
        effect->SetActive(true);
        TE::Object::Destroy(effect, m_burstLifetime);
        ++spawned;
    }
    // A running total over both kinds of burst; copies made by PlayEffectAt are not added to it.
    m_burstSpawned += spawned;
    return spawned;
}

int32_t SoundEffectPlayer::Burst(TorvoEngine::GameObject* around, int32_t count, GameAction* done)
{
    const int32_t spawned = SpawnBurst(m_burstEffect, around, count);
    // Runs before Burst returns, as soon as the copies are placed; it does not wait for their
    // lifetime to end.
    if (done != nullptr)
        done->Invoke();
    return spawned;
}

int32_t SoundEffectPlayer::PlayBurst(TorvoEngine::GameObject* prefab, int32_t count)
{
    return SpawnBurst(prefab, get_gameObject(), count);
}

TorvoEngine::GameObject* SoundEffectPlayer::PlayEffectAt(int32_t effect, TorvoEngine::Vector3 position,
                                                         float value)
{
    namespace TE = TorvoEngine;
    // Ids run from 0 to the count less one: with three entries, 0 to 2 are accepted, while -1 and
    // 3 give null.
    if (m_effects == nullptr || effect < 0 || effect >= m_effects->get_Count())
        return nullptr;
    TE::GameObject* prefab = m_effects->get_Item(effect);
    if (!TE::Object::op_Implicit(prefab))
        return nullptr;
    auto* copy =
        rt::As<TE::GameObject>(TE::Object::Instantiate(prefab, position, TE::Quaternion::get_identity()));
    if (!TE::Object::op_Implicit(copy))
        return nullptr;
    copy->get_transform()->set_position(position);
    copy->get_transform()->SetParent(get_transform(), true);
    // Set after parenting, so the scale is relative to the player. It replaces the prefab's own
    // scale instead of multiplying it: a value of 2 gives (2, 2, 2) whatever the prefab had.
    copy->get_transform()->set_localScale(TE::Vector3{value, value, value});
    copy->SetActive(true);
    TE::Object::Destroy(copy, m_burstLifetime);
    return copy;
}

void SoundEffectPlayer::SetHighlight(bool value)
{
    namespace TE = TorvoEngine;
    m_highlight = value;
    TE::GameObject* display = TE::Object::op_Implicit(m_display) ? m_display : get_gameObject();
    TE::Animation* animation =
        TE::Object::op_Implicit(m_animation) ? m_animation : display->GetComponent<TE::Animation>();
    // Testing the state as well as the value makes repeated calls harmless: a second
    // SetHighlight(true) finds state 2 and does not restart the animation or rewrite the texts.
    if (value && m_displayState == 3)
    {
        m_displayState = 2;
        display->SetActive(true);
        if (TE::Object::op_Implicit(animation))
            animation->Play();
        // A missing list or an empty entry is passed over, and an unset highlight text becomes an
        // empty string, so set_text is not given null.
        for (int32_t i = 0; m_texts != nullptr && i < m_texts->get_Count(); ++i)
            if (TE::TextMesh* text = m_texts->get_Item(i); TE::Object::op_Implicit(text))
                text->set_text(m_highlightText != nullptr ? m_highlightText : rt::StringNew(""));
    }
    else if (!value && m_displayState == 2)
    {
        m_displayState = 3;
        if (TE::Object::op_Implicit(animation))
            animation->Stop();
        // Puts the scale back to 1, since a stopped animation may leave the display at a size from
        // the middle of its run.
        display->get_transform()->set_localScale(TE::Vector3{1.0f, 1.0f, 1.0f});
    }
}

void SoundEffectPlayer::PlayCounterSound(TorvoEngine::GameObject*, int32_t count, float delay)
{
    // Recorded before the clip and manager are tested, so requests that make no sound are counted
    // too.
    ++m_counterSounds;
    m_lastCount = count;
    m_lastDelay = delay;
    if (TorvoEngine::Object::op_Implicit(m_counterSound) && GameAudioManager::IsInstantiated())
        GameAudioManager::get_Instance()->Play(m_counterSound);
    // The counter's listeners follow the running count.
    auto* event = rt::NewObject<CounterEvent>();
    // The count is filled in before Send, as the listeners read it from the event. The event goes
    // out whether or not a sound was played.
    event->m_count = count;
    EventManager::Send<CounterEvent>(event);
}

void SoundEffectPlayer::RegisterClass(rt::Image* image)
{
    using S = SoundEffectPlayer;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // Called for its effect alone: it asks for the base's class before the builder below names it
    // as the parent.
    rt::ClassOf<Singleton<S>>();
    rt::ClassBuilder<S, Singleton<S>>(image, game::kGameNamespace, "SoundEffectPlayer", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(S, m_highlight, P)
        .TORVO_RT_FIELD(S, m_displayState, P)
        .TORVO_RT_FIELD(S, m_display, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(S, m_animation, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(S, m_texts, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(S, m_highlightText, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(S, m_counterSound, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(S, m_counterSounds, P)
        .TORVO_RT_FIELD(S, m_lastCount, P)
        .TORVO_RT_FIELD(S, m_lastDelay, P)
        .TORVO_RT_FIELD(S, m_burstEffect, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(S, m_burstRadius, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(S, m_burstLifetime, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(S, m_effects, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(S, m_enabled, P)
        .TORVO_RT_FIELD(S, m_burstSpawned, P)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Awake)
        .TORVO_RT_METHOD(S, PlayCounterSound)
        .TORVO_RT_METHOD(S, SetHighlight)
        .TORVO_RT_METHOD(S, Enable)
        .TORVO_RT_METHOD(S, Burst)
        .TORVO_RT_METHOD(S, PlayBurst)
        .TORVO_RT_METHOD(S, PlayEffectAt);
}
