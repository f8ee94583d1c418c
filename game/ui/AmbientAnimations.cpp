/*
 * Shows one of several variants, turns an object and replays a clip, each in a component of its
 * own that works through Awake, Start, Update or a coroutine. The variant index is static and
 * outlives a scene: Awake reads it before Start draws a new one, so the order of the two matters.
 * The spinner and the clip replayer keep their state per object. RegisterAmbientAnimationClasses
 * makes all three known to the runtime.
 */
#include "game/ui/AmbientAnimations.h"

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Random.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

// The index may come from a component with a longer list: with 4 drawn and 3 variants here, the
// method returns and leaves the active states as the scene set them.
void SharedRandomVariant::Awake()
{
    const int32_t count = m_variants != nullptr ? m_variants->get_Count() : 0;
    if (count == 0 || s_variantIndex >= count)
        return;
    for (int32_t i = 0; i < count; ++i)
        if (TE::GameObject* variant = m_variants->get_Item(i); TE::Object::op_Implicit(variant))
            variant->SetActive(i == s_variantIndex);
}

void SharedRandomVariant::Start()
{
    const int32_t count = m_variants != nullptr ? m_variants->get_Count() : 0;
    s_variantIndex = TE::Random::Range(0, count);
}

void RandomSpinner::Start()
{
    m_speed = TE::Random::Range(m_minSpeed, m_maxSpeed);
    m_angles = get_transform()->get_rotation().get_eulerAngles();
}

void RandomSpinner::Update()
{
    // The angles are summed in m_angles and not read back from the transform, where Euler angles
    // can return in another equivalent form. At 90 degrees a second, a frame of 0.02 s adds 1.8.
    m_angles.z += m_speed * TE::Time::get_unscaledDeltaTime();
    get_transform()->set_rotation(TE::Quaternion::Euler(m_angles));
}

void ambient::RandomIntervalAnimation::Start()
{
    StartCoroutine(Loop());
}

rt::Iterator ambient::RandomIntervalAnimation::Loop()
{
    for (;;)
    {
        // The wait comes before the name check, so a round with an empty name still yields and
        // can't lock up the loop. With limits of 2 and 5, r = 0.5 waits 3.5 s.
        const float r = TE::Random::get_value();
        co_yield rt::NewObject<TE::WaitForSeconds>(m_minInterval + r * (m_maxInterval - m_minInterval));
        if (rt::StringIsNullOrEmpty(m_clipName))
            continue;
        auto* animation = get_gameObject()->GetComponent<TE::Animation>();
        if (TE::Object::op_Implicit(animation) && !animation->IsPlaying(m_clipName))
            animation->Play(m_clipName);
    }
}

void ambient::RandomIntervalAnimation::RegisterClass(rt::Image* image)
{
    using R = RandomIntervalAnimation;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, kNamespace, "RandomIntervalAnimation",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_clipName, F)
        .TORVO_RT_FIELD(R, m_minInterval, F)
        .TORVO_RT_FIELD(R, m_maxInterval, F)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Start)
        .TORVO_RT_METHOD(R, Loop);
}

void SharedRandomVariant::RegisterClass(rt::Image* image)
{
    using S = SharedRandomVariant;
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "SharedRandomVariant",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_variants, rt::FieldAttr::Public)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Awake)
        .TORVO_RT_METHOD(S, Start);
}

void RandomSpinner::RegisterClass(rt::Image* image)
{
    using R = RandomSpinner;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, game::kGameNamespace, "RandomSpinner",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_maxSpeed, F)
        .TORVO_RT_FIELD(R, m_minSpeed, F)
        .TORVO_RT_FIELD(R, m_speed, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(R, m_angles, rt::FieldAttr::Private)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Start)
        .TORVO_RT_METHOD(R, Update);
}

void RegisterAmbientAnimationClasses(rt::Image* image)
{
    SharedRandomVariant::RegisterClass(image);
    RandomSpinner::RegisterClass(image);
    ambient::RandomIntervalAnimation::RegisterClass(image);
}
