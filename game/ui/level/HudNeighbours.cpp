/*
 * Three independent components that react to a call or an event. A stop for hints travels over the
 * event bus, where each listening HintAnimation compares the id and stops its own clip.
 * LevelSwitchSync objects share one static table; writing a switch does not notify them, so
 * Refresh has to be called afterwards for the objects to follow. Section2Screen just broadcasts a
 * message to its own hierarchy.
 */
#include "game/ui/level/HudNeighbours.h"

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

void HintAnimation::OnEnable()
{
    EventManager::AddListener<IntFlagPair>(
        EventManager::Handler<IntFlagPair, &HintAnimation::OnHintNotice>(this));
}

void HintAnimation::OnDisable()
{
    EventManager::RemoveListener<IntFlagPair>(
        EventManager::Handler<IntFlagPair, &HintAnimation::OnHintNotice>(this));
}

void HintAnimation::SendStop()
{
    // Stops this hint too, but by way of the bus: it has to be listening, that is, between
    // OnEnable and OnDisable.
    EventManager::Send<IntFlagPair>(IntFlagPair{m_id, false});
}

void HintAnimation::Play()
{
    // m_prepared records that the lookup was made, not that it succeeded: an object without an
    // animation is not searched again.
    if (!m_prepared)
    {
        m_animation = GetComponent<TE::Animation>();
        m_prepared = true;
    }
    if (!TE::Object::op_Implicit(m_animation))
        return;
    if (rt::StringIsNullOrEmpty(m_clipName))
        m_animation->Play();
    else
        m_animation->Play(m_clipName);
}

void HintAnimation::Stop()
{
    // A stop notice can arrive before the first Play, so the same lookup is made here.
    if (!m_prepared)
    {
        m_animation = GetComponent<TE::Animation>();
        m_prepared = true;
    }
    if (TE::Object::op_Implicit(m_animation))
        m_animation->Stop();
}

void HintAnimation::OnHintNotice(IntFlagPair notice)
{
    // With m_id 3, the notice {3, false} stops the clip; {3, true} and {4, false} do nothing.
    if (notice.m_value == m_id && !notice.m_flag)
        Stop();
}

void LevelSwitchSync::SetSharedSwitch(int32_t index, bool on)
{
    if (index < 0)
        return;
    if (s_sharedSwitches == nullptr)
        s_sharedSwitches = rt::NewObject<rt::List<bool>>();
    // set_Item needs an existing entry, so the gap is filled with false: index 2 in an empty table
    // gives three entries, of which only the last takes the value of on.
    while (s_sharedSwitches->get_Count() <= index)
        s_sharedSwitches->Add(false);
    s_sharedSwitches->set_Item(index, on);
}

void LevelSwitchSync::Refresh()
{
    // Without a matching entry the target keeps its present look instead of being switched off.
    if (s_sharedSwitches == nullptr || m_switchIndex < 0 || m_switchIndex >= s_sharedSwitches->get_Count())
        return;
    rt::Frame frame;
    const bool on = s_sharedSwitches->get_Item(m_switchIndex);
    TE::GameObject* target = TE::Object::op_Implicit(m_target) ? m_target : get_gameObject();
    // Components are switched rather than the object, which stays active.
    for (TE::Renderer* renderer : *target->GetComponentsInChildren<TE::Renderer>())
        if (TE::Object::op_Implicit(renderer))
            renderer->set_enabled(on);
    for (TE::Collider* collider : *target->GetComponentsInChildren<TE::Collider>())
        if (TE::Object::op_Implicit(collider))
            collider->set_enabled(on);
}

void Section2Screen::Refresh()
{
    rt::Frame frame;
    // Parts with no handler for the message are allowed and raise no error.
    get_gameObject()->BroadcastMessage(rt::StringNew(kRefreshMessage), nullptr,
                                       TE::SendMessageOptions::DontRequireReceiver);
}

void HintAnimation::RegisterClass(rt::Image* image)
{
    using H = HintAnimation;
    rt::ClassBuilder<H, TE::MonoBehaviour>(image, game::kGameNamespace, "HintAnimation", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(H, m_id, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(H, m_clipName, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(H, m_animation, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_prepared, rt::FieldAttr::Private)
        .constructor<&H::Ctor>()
        .TORVO_RT_METHOD(H, OnEnable)
        .TORVO_RT_METHOD(H, OnDisable)
        .TORVO_RT_METHOD(H, SendStop)
        .TORVO_RT_METHOD(H, Play)
        .TORVO_RT_METHOD(H, Stop);
}

void LevelSwitchSync::RegisterClass(rt::Image* image)
{
    using L = LevelSwitchSync;
    rt::ClassBuilder<L, TE::MonoBehaviour>(image, game::kGameNamespace, "LevelSwitchSync",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(L, m_switchIndex, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_target, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(L, s_sharedSwitches, rt::FieldAttr::Private)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Refresh);
}

void Section2Screen::RegisterClass(rt::Image* image)
{
    using S = Section2Screen;
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "Section2Screen",
                                           rt::TypeAttr::Public)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Refresh);
}

void RegisterHudNeighbourClasses(rt::Image* image)
{
    HintAnimation::RegisterClass(image);
    LevelSwitchSync::RegisterClass(image);
    Section2Screen::RegisterClass(image);
}
