/*
 * A hard enough collision leads to Explode, which latches m_exploded and walks once over the
 * colliders around the box's centre. For each collider it finds the body that carries it, counts
 * the vehicle parts under that body and lets ApplyImpulse push it with one part's share of the
 * power. Effect, sound and the achievement counter follow, each skipped when its manager is
 * absent. A coroutine then takes over the removal: it destroys the box at once, or lets a child
 * prop play first, in which case OnPropActivated may destroy the box before the wait ends.
 */
#include "game/scenery/ExplosiveBox.h"

#include <algorithm>
#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/EffectManager.h"
#include "game/level/PropController.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/GameData.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/parts/ExplosivePart.h"
#include "game/vehicle/parts/PartRoutine.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// Goes through the engine's own conversion because a plain pointer comparison cannot tell a
// destroyed engine object from a live one.
bool IsLiveBoxObject(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}
} // namespace

void ExplosiveBox::OnCollisionEnter(TE::Collision* collision)
{
    if (collision == nullptr)
        return;
    // The magnitude ignores direction, so a glancing hit counts like a head-on one. With a trigger
    // speed of 5, a relative velocity of (3, 4, 0) has magnitude 5 and does nothing.
    if (collision->get_relativeVelocity().get_magnitude() > m_triggerSpeed)
        Explode();
}

// The push falls off with distance to the power 1.5: power 100, share 0.5 and distance 4 give 100
// * 0.5 / 8 = 6.25 for a body of mass 0.4 or more.
float ExplosiveBox::ImpulseStrength(float power, float share, float distance, float mass)
{
    const float d = std::max(distance, kMinDistance);
    float strength = power * share / std::pow(d, 1.5f);
    // An impulse changes speed by strength over mass, so a tiny body would shoot away without
    // this. Below 0.1 the mass cancels out of the speed gained; from 0.1 up to 0.4 the speed is
    // held at 2.5 times the unscaled strength. In the example above, mass 0.2 halves 6.25 to
    // 3.125.
    if (mass < kLightMass)
        strength *= mass;
    else if (mass < kMediumMass)
        strength *= mass / kMediumMass;
    return strength;
}

// Stops at the nearest body on the way up, not the topmost one. A dead or null object skips the
// loop and gives null.
TE::GameObject* ExplosiveBox::FindBodyRoot(TE::GameObject* object)
{
    for (TE::Transform* t = IsLiveBoxObject(object) ? object->get_transform() : nullptr; IsLiveBoxObject(t);
         t = t->get_parent())
        if (IsLiveBoxObject(t->GetComponent<TE::Rigidbody>()))
            return t->get_gameObject();
    return nullptr;
}

// The running count is passed down and handed back, so the outermost call starts with 0. A part
// object with two child parts gives 3, and each push on that body then uses a share of 1/3. The
// object is used without a check and must not be null.
int32_t ExplosiveBox::CountParts(TE::GameObject* object, int32_t count)
{
    if (IsLiveBoxObject(object->GetComponent<BasePart>()))
        ++count;
    TE::Transform* t = object->get_transform();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        count = CountParts(t->GetChild(i)->get_gameObject(), count);
    return count;
}

TE::Vector3 ExplosiveBox::Centre()
{
    // The bodies' poses, not their drawn (interpolated) positions, which lag them by up to a step.
    auto* body = GetComponent<TE::Rigidbody>();
    return IsLiveBoxObject(body) ? body->get_position() : get_transform()->get_position();
}

// The target must carry a rigid body itself, which holds for what FindBodyRoot returns. The delta
// runs from the box to the body, so the push points outward.
void ExplosiveBox::ApplyImpulse(TE::GameObject* target, float share)
{
    auto* body = TE::Deref(target->GetComponent<TE::Rigidbody>());
    const TE::Vector3 delta = body->get_position() - Centre();
    const float strength = ImpulseStrength(m_power, share, delta.get_magnitude(), body->get_mass());
    body->AddForce(delta.get_normalized() * strength, TE::ForceMode::Impulse);
}

void ExplosiveBox::Explode()
{
    if (m_exploded)
        return;
    // Set before any other work, so that a further collision, or a call arriving while reactors
    // are being told, cannot explode the box twice.
    m_exploded = true;
    const TE::Vector3 at = Centre();
    rt::Array<TE::Collider*>* colliders = TE::Physics::OverlapSphere(at, m_radius);
    for (int32_t i = 0; colliders != nullptr && i < colliders->Length(); ++i)
    {
        TE::Collider* collider = (*colliders)[i];
        if (!IsLiveBoxObject(collider))
            continue;
        // A body with several colliders in range comes up once per collider and is pushed each
        // time. The share keeps the sum in hand: four parts with one collider each on one body
        // give four pushes of a quarter of the power.
        TE::GameObject* body = FindBodyRoot(collider->get_gameObject());
        // A body without any part in its hierarchy has no share to receive: it is left alone.
        if (body != nullptr)
            if (const int32_t parts = CountParts(body, 0); parts > 0)
                ApplyImpulse(body, 1.0f / static_cast<float>(parts));
        // Looked up on the collider's own object, not on the body root, and told even when no body
        // was found.
        auto* reactor = collider->get_gameObject()->GetComponent<ExplosionReactor>();
        if (IsLiveBoxObject(reactor))
            reactor->OnExplosion();
    }
    auto* effects = rt::As<EffectManager>(get_EffectManager());
    if (IsLiveBoxObject(effects) && IsLiveBoxObject(m_effectPrefab))
        EffectPool::SpawnFromPrefab(effects, m_effectPrefab, true, at.x, at.y, at.z - kEffectDepth);
    auto* data = rt::As<GameData>(get_GameData());
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (data != nullptr && IsLiveBoxObject(audio))
        audio->SpawnAudioSourceAt(data->m_explosionSound, at);
    CountExplosion();
    if (auto* renderer = rt::As<TE::Renderer>(get_CachedRenderer()); IsLiveBoxObject(renderer))
        renderer->set_enabled(false);
    StartCoroutine(ExplodeRoutine());
}

// Without an achievement manager the stored counter is not raised either. A missing counter reads
// as 0, so the first counted explosion stores 1.
void ExplosiveBox::CountExplosion()
{
    if (!AchievementManager::IsInstantiated())
        return;
    rt::String* key = rt::StringNew(kExplosionCounterKey);
    const int32_t count = GameProgress::GetInt(key, 0, GameProgress::kLocal, nullptr) + 1;
    GameProgress::SetInt(key, count, GameProgress::kLocal);
    AchievementManager* achievements = AchievementManager::get_Instance();
    // Each key is reported complete once the counter reaches the count its achievement gives.
    AchievementCount* closure = AchievementCount::Make(count);
    for (const char* achievement : kAchievementKeys)
        achievements->ReportProgressIfTracked(rt::StringNew(achievement), closure->AtLeast(), 100.0);
}

void ExplosiveBox::OnPropActivated()
{
    // The routine may already have destroyed the box when its wait ended, so a late completion
    // must find nothing left to do.
    if (IsLiveBoxObject(this))
        TE::Object::Destroy(get_gameObject());
}

rt::IEnumerator* ExplosiveBox::ExplodeRoutine()
{
    auto* routine = rt::New<ExplosiveBoxRoutine>();
    routine->m_box = this;
    return static_cast<rt::IEnumerator*>(static_cast<rt::Object*>(routine));
}

// State 0 is the first step, 1 the step after the wait, and -1 means finished, where further calls
// just return false. At most one wait is handed out.
bool ExplosiveBoxRoutine::MoveNext()
{
    if (m_state == 0)
    {
        m_prop = m_box->GetComponentInChildren<PropController>();
        if (!IsLiveBoxObject(m_prop))
        {
            m_state = -1;
            TE::Object::Destroy(m_box->get_gameObject());
            return false;
        }
        if (auto* renderer = rt::As<TE::Renderer>(m_box->get_CachedRenderer()); IsLiveBoxObject(renderer))
            renderer->set_enabled(false);
        // Subscribed before the prop is switched on, so a completion reported during activation is
        // not missed.
        rt::EventAdd(m_prop->m_onActivated,
                     rt::NewDelegate<GameAction, &ExplosiveBox::OnPropActivated>(m_box));
        m_prop->SetActiveState(true);
        // As long as the prop's grow animation runs (the time of its curve's last key).
        m_current = rt::NewObject<TE::WaitForSeconds>(m_prop->GetGrowTime());
        m_state = 1;
        return true;
    }
    if (m_state == 1)
    {
        m_state = -1;
        m_current = nullptr;
        // The prop may have gone during the wait; the box is removed either way.
        if (IsLiveBoxObject(m_prop))
            m_prop->SetActiveState(false);
        TE::Object::Destroy(m_box->get_gameObject());
    }
    return false;
}

void ExplosiveBoxRoutine::Reset()
{
    part_routine::RefuseReset();
}

// Registers the box and then its routine. Methods without an instance carry the static flag S, and
// m_exploded is registered private because it is run state, unlike the public tuning fields.
void ExplosiveBox::RegisterClass(rt::Image* image)
{
    using B = ExplosiveBox;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<B, GameBehaviour>(image, game::kGameNamespace, "ExplosiveBox",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_power, F)
        .TORVO_RT_FIELD(B, m_radius, F)
        .TORVO_RT_FIELD(B, m_triggerSpeed, F)
        .TORVO_RT_FIELD(B, m_effectPrefab, F)
        .TORVO_RT_FIELD(B, m_exploded, rt::FieldAttr::Private)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, OnCollisionEnter)
        .TORVO_RT_METHOD(B, Explode)
        .TORVO_RT_METHOD(B, FindBodyRoot, S)
        .TORVO_RT_METHOD(B, CountParts, S)
        .TORVO_RT_METHOD(B, ApplyImpulse)
        .TORVO_RT_METHOD(B, ImpulseStrength, S)
        .TORVO_RT_METHOD(B, CountExplosion, S)
        .TORVO_RT_METHOD(B, ExplodeRoutine)
        .TORVO_RT_METHOD(B, OnPropActivated);
    part_routine::RegisterClass<ExplosiveBoxRoutine>(
        image, "ExplosiveBoxRoutine",
        [](auto& b)
        {
            b.TORVO_RT_FIELD(ExplosiveBoxRoutine, m_box, rt::FieldAttr::Private)
                .TORVO_RT_FIELD(ExplosiveBoxRoutine, m_prop, rt::FieldAttr::Private);
        });
}
