/*
 * Filters collisions and runs a configured list of effects for those that pass. The three
 * collision callbacks feed HandleCollision, which checks the switch and the phase and offers the
 * contacts one by one to HandleContact. That checks layer, cooldown and speed, runs the actions
 * and stamps m_lastTriggerTime, which all contacts and colliding objects share, so one reaction
 * holds back the rest.
 */
#include "game/level/props/CollisionEffectTrigger.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/EffectManager.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

void CollisionEffectTrigger::Ctor()
{
    GameBehaviour::Ctor();
    m_enabled = true;
    m_actions = rt::NewList<int32_t>();
}

void CollisionEffectTrigger::set_Enabled(bool on)
{
    m_enabled = on;
    // Zero is a plain time on the game clock: with a cooldown of 2, a hit at time 30 passes, as 30
    // - 0 is not below 2, while one at 1.5 is still held back.
    m_lastTriggerTime = 0.0f;
}

void CollisionEffectTrigger::HandleCollision(int32_t phase, Collision* collision)
{
    if (!m_enabled || phase != m_phase)
        return;
    rt::Array<ContactPoint>* contacts = Deref(collision)->get_contacts();
    for (int32_t i = 0; contacts != nullptr && i < contacts->Length(); ++i)
        if (HandleContact((*contacts)[i], collision))
            return;
}

bool CollisionEffectTrigger::HandleContact(ContactPoint contact, Collision* collision)
{
    Collider* other = contact.GetSecondCollider();
    const int32_t layer = Object::op_Implicit(other) ? other->get_gameObject()->get_layer() : -1;
    // The mask has one bit per layer: 768 holds bits 8 and 9, so layer 9 (1 << 9 = 512) passes and
    // layer 3 (8) does not. A contact without a live collider has layer -1 and is refused before
    // the shift. Refusal here returns false, so the next contact is tried even when m_allContacts
    // is off.
    if (layer < 0 || (m_layerMask & (1 << layer)) == 0)
        return false;
    const float now = Time::get_time();
    // A reaction to an earlier contact of the same collision counts too, so several contacts can
    // react together only with a cooldown of 0, where 0 < 0 is false.
    if (now - m_lastTriggerTime < m_cooldown)
        return !m_allContacts;
    // The speed belongs to the whole collision, not to this contact. A speed equal to the minimum
    // is refused, and the negated test refuses NaN as well.
    if (!(collision->get_relativeVelocity().get_magnitude() > m_minimumSpeed))
        return !m_allContacts;
    Vector3 point = contact.get_point();
    point.z += m_depthOffset;
    for (int32_t i = 0; m_actions != nullptr && i < m_actions->get_Count(); ++i)
    {
        // Actions run in list order and a repeated value runs again. The effect actions expect
        // m_effectObject to be set, while the sound is skipped when it or the audio manager is
        // missing. Playing the object's own particles ignores the contact point.
        switch (m_actions->get_Item(i))
        {
        case kPooledParticles:
            // Played from the level's pool, within the pool's limit.
            Deref(rt::As<EffectManager>(get_EffectManager()))
                ->Spawn(Deref(m_effectObject)->GetComponent<ParticleSystem>(), false, point.x, point.y,
                        point.z);
            break;
        case kPresetEffect:
            Deref(rt::As<EffectManager>(get_EffectManager()))
                ->ShowSingleEffect(Deref(m_effectObject), point.x, point.y, point.z, 0.0f, 0.0f, 0.0f, 1.0f);
            break;
        case kPlayParticles:
            Deref(Deref(m_effectObject)->GetComponent<ParticleSystem>())->Play();
            break;
        case kSpawnObject:
            Object::Instantiate(Deref(m_effectObject), point, Quaternion::get_identity());
            break;
        case kPlaySound:
            if (GameAudioManager* audio = GameAudioManager::get_Instance();
                Object::op_Implicit(m_sound) && Object::op_Implicit(audio))
                audio->SpawnAudioSourceAt(m_sound, point);
            break;
        default:
            break;
        }
    }
    // Reached even with an empty action list; refused contacts return earlier and so do not
    // restart the cooldown.
    m_lastTriggerTime = now;
    return !m_allContacts;
}

void CollisionEffectTrigger::RegisterClass(rt::Image* image)
{
    using C = CollisionEffectTrigger;
    // Only the last reaction's time is registered private; the remaining fields are the trigger's
    // settings.
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<C, GameBehaviour>(image, game::kGameNamespace, "CollisionEffectTrigger",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_enabled, F)
        .TORVO_RT_FIELD(C, m_lastTriggerTime, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_actions, F)
        .TORVO_RT_FIELD(C, m_effectObject, F)
        .TORVO_RT_FIELD(C, m_sound, F)
        .TORVO_RT_FIELD(C, m_layerMask, F)
        .TORVO_RT_FIELD(C, m_cooldown, F)
        .TORVO_RT_FIELD(C, m_allContacts, F)
        .TORVO_RT_FIELD(C, m_phase, F)
        .TORVO_RT_FIELD(C, m_minimumSpeed, F)
        .TORVO_RT_FIELD(C, m_depthOffset, F)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, get_Enabled)
        .TORVO_RT_METHOD(C, set_Enabled)
        .TORVO_RT_METHOD(C, OnCollisionEnter)
        .TORVO_RT_METHOD(C, OnCollisionStay)
        .TORVO_RT_METHOD(C, OnCollisionExit)
        .TORVO_RT_METHOD(C, HandleCollision)
        .TORVO_RT_METHOD(C, HandleContact);
}
