/*
 * Drives one star slot: its icon and label text, its reward pips, its completed mark, a short
 * scale pulse and its collider. ShowChallenge builds on ShowGoal and then sets the challenge's
 * name. Pulse only starts the effect; Update plays it down frame by frame through m_pulsing and
 * m_pulseTime. A slot without a label, reward, completed mark or collider skips the step that
 * needs it.
 */
#include "game/level/results/StarSlot.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelObjects.h"
#include "game/level/ResourceIndexer.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
bool SlotLive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}
} // namespace

void GoalDescription::RegisterClass(rt::Image* image)
{
    using G = GoalDescription;
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<G>(image, game::kGameNamespace, "GoalDescription",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(G, m_iconPrefab, P)
        .TORVO_RT_FIELD(G, m_localPosition, P)
        .TORVO_RT_FIELD(G, m_scale, P)
        .TORVO_RT_FIELD(G, m_materialKind, P)
        .constructor<&G::Ctor>();
}

void StarSlot::ShowGoal(GoalDescription* goal)
{
    // The text is cleared before the checks below, so a slot given no goal does not keep the
    // previous name.
    m_text = rt::StringEmpty();
    if (SlotLive(m_label))
        m_label->set_text(m_text);
    if (goal == nullptr || !SlotLive(goal->m_iconPrefab))
        return;
    if (SlotLive(m_icon))
        TE::Object::Destroy(m_icon);
    m_icon = rt::As<TE::GameObject>(TE::Object::Instantiate(goal->m_iconPrefab));
    TE::Transform* t = m_icon->get_transform();
    t->set_parent(get_transform());
    t->set_localPosition(goal->m_localPosition);
    t->set_localScale(TE::Vector3{goal->m_scale, goal->m_scale, goal->m_scale});
    if (goal->m_materialKind == 0)
        return;
    // The variant is looked up from the material the icon came with; if there is none, the icon
    // keeps that material.
    if (auto* renderer = m_icon->GetComponent<TE::Renderer>(); SlotLive(renderer))
        if (TE::Material* variant = ResourceIndexer::get_Instance()->GetMaterialVariant(
                renderer->get_sharedMaterial(), goal->m_materialKind);
            SlotLive(variant))
            renderer->set_sharedMaterial(variant);
}

void StarSlot::ShowChallenge(LevelChallenge* challenge)
{
    const bool live = SlotLive(challenge);
    // ShowGoal empties the text, so it must run before the name is set. Details of another type
    // become null in the cast and count as no goal.
    ShowGoal(live ? rt::As<GoalDescription>(challenge->get_Details()) : nullptr);
    m_text = live ? challenge->get_gameObject()->get_name() : rt::StringEmpty();
    if (SlotLive(m_label))
        m_label->set_text(m_text);
}

void StarSlot::ShowReward(bool show, int32_t amount, bool moveUp)
{
    m_rewardShown = show;
    m_rewardAmount = amount;
    // The child is looked up only until it is found. After a move up it is no longer below this
    // slot, so the stored pointer is the way to reach it.
    if (!SlotLive(m_reward))
        if (TE::Transform* child = get_transform()->Find(rt::StringNew(kRewardChild)); SlotLive(child))
            m_reward = child->get_gameObject();
    if (!SlotLive(m_reward))
        return;
    m_reward->SetActive(show);
    // An amount of 3 turns pips 1 to 3 on and 4 and 5 off; 0 turns all five off, and anything
    // above 5 turns all five on.
    if (show)
        for (int32_t pip = 1; pip <= kRewardPips; ++pip)
            if (TE::Transform* p =
                    m_reward->get_transform()->Find(rt::StringNew(std::to_string(pip).c_str()));
                SlotLive(p))
                p->get_gameObject()->SetActive(pip <= amount);
    // The move happens for a hidden reward too. Under the slot's parent, the reward no longer
    // scales with the slot's pulse.
    if (moveUp)
        m_reward->get_transform()->set_parent(get_transform()->get_parent());
}

void StarSlot::SetCompleted()
{
    m_completed = true;
    if (auto* own = GetComponent<TE::Renderer>(); SlotLive(own))
        own->set_enabled(false);
    TE::GameObject* mark = m_completedMark;
    if (!SlotLive(mark))
        if (TE::Transform* child = get_transform()->Find(rt::StringNew(kCompletedChild)); SlotLive(child))
            mark = child->get_gameObject();
    if (!SlotLive(mark))
        return;
    // Both the object and its renderer are switched on, as either one being off would keep the
    // mark invisible.
    mark->SetActive(true);
    if (auto* renderer = mark->GetComponent<TE::Renderer>(); SlotLive(renderer))
        renderer->set_enabled(true);
}

void StarSlot::Pulse()
{
    ++m_pulses;
    m_pulsing = true;
    // A pulse started during another gets the full time again, and the scale is set outright
    // rather than multiplied, so pulses do not add up.
    m_pulseTime = kPulseSeconds;
    get_transform()->set_localScale(TE::Vector3{kPulseScale, kPulseScale, 1.0f});
}

void StarSlot::Update()
{
    if (!m_pulsing)
        return;
    m_pulseTime -= TE::Time::get_deltaTime();
    m_pulsing = m_pulseTime > 0.0f;
    // The swell shrinks with the time left: at 0.1 of 0.2 seconds the factor is 1.1. Once the time
    // runs out it is exactly 1, so the last update restores the normal size even when the frame
    // overshoots.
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
    // A slot without a collider counts as not pressable.
    return TE::Object::op_Implicit(collider) && collider->get_enabled();
}

void StarSlot::RegisterClass(rt::Image* image)
{
    using S = StarSlot;
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<S, GameBehaviour>(image, game::kGameNamespace, "StarSlot",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_label, P)
        .TORVO_RT_FIELD(S, m_completedMark, P)
        .TORVO_RT_FIELD(S, m_reward, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(S, m_icon, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(S, m_rewardShown, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(S, m_rewardAmount, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(S, m_pulsing, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(S, m_pulses, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(S, m_pulseTime, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(S, m_text, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(S, m_completed, rt::FieldAttr::Private)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, ShowGoal)
        .TORVO_RT_METHOD(S, ShowChallenge)
        .TORVO_RT_METHOD(S, ShowReward)
        .TORVO_RT_METHOD(S, SetCompleted)
        .TORVO_RT_METHOD(S, IsCompleted)
        .TORVO_RT_METHOD(S, Pulse)
        .TORVO_RT_METHOD(S, Update)
        .TORVO_RT_METHOD(S, SetPressable)
        .TORVO_RT_METHOD(S, IsPressable);
}
