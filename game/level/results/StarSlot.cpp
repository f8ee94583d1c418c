#include "game/level/results/StarSlot.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelObjects.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void StarSlot::ShowGoal(rt::String* goal)
{
    m_text = goal != nullptr ? goal : rt::StringEmpty();
    if (TE::Object::op_Implicit(m_label))
        m_label->set_text(m_text);
}

void StarSlot::ShowChallenge(LevelChallenge* challenge)
{
    ShowGoal(TE::Object::op_Implicit(challenge) ? challenge->get_gameObject()->get_name() : rt::StringEmpty());
}

void StarSlot::ShowReward(bool show, int32_t amount, bool moveUp)
{
    m_rewardShown = show;
    m_rewardAmount = amount;
    if (!TE::Object::op_Implicit(m_rewardLabel))
        return;
    m_rewardLabel->set_text(show ? rt::StringNew((kRewardFormat + std::to_string(amount)).c_str())
                                 : rt::StringEmpty());
    if (show && moveUp && !m_rewardRaised)
    {
        TE::Transform* t = m_rewardLabel->get_transform();
        t->set_localPosition(t->get_localPosition() + TE::Vector3{0.0f, kRewardRise, 0.0f});
        m_rewardRaised = true;
    }
}

void StarSlot::SetCompleted()
{
    m_completed = true;
    if (TE::Transform* mark = get_transform()->Find(rt::StringNew(kCompletedChild)); TE::Object::op_Implicit(mark))
        mark->get_gameObject()->SetActive(true);
}

void StarSlot::Pulse()
{
    ++m_pulses;
    m_pulseTime = kPulseSeconds;
    get_transform()->set_localScale(TE::Vector3{kPulseScale, kPulseScale, 1.0f});
}

void StarSlot::Update()
{
    if (m_pulseTime <= 0.0f)
        return;
    m_pulseTime -= TE::Time::get_deltaTime();
    const float k = 1.0f + (kPulseScale - 1.0f) * (m_pulseTime > 0.0f ? m_pulseTime / kPulseSeconds : 0.0f);
    get_transform()->set_localScale(TE::Vector3{k, k, 1.0f});
}

void StarSlot::SetPressable(bool pressable)
{
    if (auto* collider = GetComponent<TE::Collider>(); TE::Object::op_Implicit(collider))
        collider->set_enabled(pressable);
}

bool StarSlot::IsPressable()
{
    auto* collider = GetComponent<TE::Collider>();
    return TE::Object::op_Implicit(collider) && collider->get_enabled();
}

void StarSlot::RegisterClass(rt::Image* image)
{
    using S = StarSlot;
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<S, GameBehaviour>(image, game::kGameNamespace, "StarSlot",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_label", &S::m_label, P)
        .field("m_rewardLabel", &S::m_rewardLabel, P)
        .field("m_rewardShown", &S::m_rewardShown, rt::FieldAttr::Private)
        .field("m_rewardAmount", &S::m_rewardAmount, rt::FieldAttr::Private)
        .field("m_rewardRaised", &S::m_rewardRaised, rt::FieldAttr::Private)
        .field("m_pulses", &S::m_pulses, rt::FieldAttr::Private)
        .field("m_pulseTime", &S::m_pulseTime, rt::FieldAttr::Private)
        .field("m_text", &S::m_text, rt::FieldAttr::Private)
        .field("m_completed", &S::m_completed, rt::FieldAttr::Private)
        .constructor<&S::Ctor>()
        .method<&S::ShowGoal>("ShowGoal")
        .method<&S::ShowChallenge>("ShowChallenge")
        .method<&S::ShowReward>("ShowReward")
        .method<&S::SetCompleted>("SetCompleted")
        .method<&S::IsCompleted>("IsCompleted")
        .method<&S::Pulse>("Pulse")
        .method<&S::Update>("Update")
        .method<&S::SetPressable>("SetPressable")
        .method<&S::IsPressable>("IsPressable");
}
