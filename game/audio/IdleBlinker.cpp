/*
 * Runs two independent countdowns, one for the child animations and one for the blink. Start draws
 * both first intervals and looks up the children and the sprite that the other methods use, so it
 * has to run before them. Update counts both timers down by the frame time, acts on whichever has
 * run out and draws its next interval. SetAnimationTime and PlayAnimations can also be called from
 * outside and leave the timers alone.
 */
#include "game/audio/IdleBlinker.h"

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "game/audio/DriverCharacter.h"
#include "game/core/GameConstants.h"
#include "game/core/RandomStreams.h"
#include "game/sprites/SpriteAnimation.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

namespace
{
// Gives null for a missing child, which the playing path tolerates.
GameObject* BlinkerChild(Transform* self, const char* name)
{
    Transform* child = self->FindChild(rt::StringNew(name));
    return Object::op_Implicit(child) ? child->get_gameObject() : nullptr;
}

void PlayDefault(GameObject* owner)
{
    if (!Object::op_Implicit(owner))
        return;
    if (auto* animation = owner->GetComponent<Animation>(); Object::op_Implicit(animation))
        animation->Play();
}

// Moves the named state to `t` without starting it; a caller that wants motion follows with
// PlayAnimations. Unlike PlayDefault it has no branch for a missing child or animation, so both
// must be there.
void SetStateTime(GameObject* owner, const char* state, float t)
{
    auto* animation = Deref(Deref(owner)->GetComponent<Animation>());
    Deref(animation->get_Item(rt::StringNew(state)))->set_time(t);
}
} // namespace

void IdleBlinker::Start()
{
    // Both timers draw from the Faces stream, so swapping these two draws would swap which random
    // value each one gets.
    m_animationTimer =
        RandomStreams::Range(RandomStream::Faces, m_animationIntervalMin, m_animationIntervalMax);
    m_blinkTimer = RandomStreams::Range(RandomStream::Faces, m_blinkIntervalMin, m_blinkIntervalMax);
    m_body = BlinkerChild(get_transform(), kBodyChild);
    m_second = BlinkerChild(get_transform(), kSecondChild);
    if (m_body != nullptr)
        if (auto* sprite = m_body->GetComponent<SpriteAnimation>(); Object::op_Implicit(sprite))
            m_bodySprite = sprite;
}

void IdleBlinker::Update()
{
    const float dt = Time::get_deltaTime();
    m_animationTimer -= dt;
    m_blinkTimer -= dt;
    // The overshoot is not carried over: a timer at 0.01 with a frame of 0.03 reaches -0.02 and is
    // then replaced by a whole new interval. A long frame therefore plays the animations once,
    // however many intervals it covered.
    if (m_animationTimer <= 0.0f)
    {
        PlayAnimations();
        m_animationTimer =
            RandomStreams::Range(RandomStream::Faces, m_animationIntervalMin, m_animationIntervalMax);
    }
    if (m_blinkTimer <= 0.0f)
    {
        // Drawn again whether or not there is a sprite to blink, so a figure without one does not
        // come back here every frame.
        m_blinkTimer = RandomStreams::Range(RandomStream::Faces, m_blinkIntervalMin, m_blinkIntervalMax);
        if (m_bodySprite != nullptr && Object::op_Implicit(m_bodySprite))
            m_bodySprite->Play(rt::StringNew(DriverCharacter::kSpriteNames[DriverCharacter::kBlink]));
    }
}

void IdleBlinker::SetAnimationTime(float t)
{
    SetStateTime(m_second, kSecondState, t);
    SetStateTime(m_body, kBodyState, t);
}

void IdleBlinker::PlayAnimations()
{
    PlayDefault(m_second);
    PlayDefault(m_body);
}

void IdleBlinker::RegisterClass(rt::Image* image)
{
    using B = IdleBlinker;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<B, MonoBehaviour>(image, game::kGameNamespace, "IdleBlinker", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(B, m_animationIntervalMin, F)
        .TORVO_RT_FIELD(B, m_animationIntervalMax, F)
        .TORVO_RT_FIELD(B, m_blinkIntervalMin, F)
        .TORVO_RT_FIELD(B, m_blinkIntervalMax, F)
        .TORVO_RT_FIELD(B, m_animationTimer, P)
        .TORVO_RT_FIELD(B, m_blinkTimer, P)
        .TORVO_RT_FIELD(B, m_body, P)
        .TORVO_RT_FIELD(B, m_bodySprite, P)
        .TORVO_RT_FIELD(B, m_second, P)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, Update)
        .TORVO_RT_METHOD(B, SetAnimationTime)
        .TORVO_RT_METHOD(B, PlayAnimations);
}
