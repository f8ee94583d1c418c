/*
 * Opens and closes a box by playing one animation forwards or backwards, together with that of an
 * optional partner object, and deactivates a list of other objects when the box opens. Start
 * brings the scene in line with m_isOpen; Toggle starts the animations and flips m_isOpen at once,
 * before they have finished. Update notices the end of a closing animation and then activates the
 * listed objects again. A toggle can also send a hint command, after which the next Update
 * collapses the children and calls Toggle again.
 */
#include "game/ui/ToggleBox.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/level/LevelManager.h"
#include "game/ui/TransformUtil.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace toggle_box
{
bool Alive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

// Gives null when there is no animation; Direct accepts that, so callers need not check.
TE::AnimationState* StateOf(TE::Animation* animation, const char* name)
{
    return Alive(animation) ? animation->GetState(rt::StringNew(name)) : nullptr;
}

// Playing backwards from its end when the box is about to close, forwards from 0 when about to open.
void Direct(TE::AnimationState* state, bool closing)
{
    if (TE::TrackedNativeReference::RtIsNull(state))
        return;
    state->set_speed(closing ? -1.0f : 1.0f);
    // Backwards play has to start at the end: a state 0.5 s long closes from 0.5 down to 0, while
    // from 0 it would have nothing left to play.
    state->set_time(closing ? state->get_length() : 0.0f);
}
} // namespace toggle_box

void TextListBehaviour::Ctor()
{
    GameBehaviour::Ctor();
    m_texts = rt::NewObject<rt::List<rt::String*>>();
    m_textsByKey = rt::NewObject<rt::Dictionary<rt::String*, rt::String*>>();
}

void ToggleBox::Ctor()
{
    m_hiddenWhileOpen = rt::NewObject<rt::List<TE::GameObject*>>();
    TextListBehaviour::Ctor();
}

TE::Animation* ToggleBox::BoxAnimation()
{
    return get_gameObject()->GetComponent<TE::Animation>();
}

TE::Animation* ToggleBox::PartnerAnimation()
{
    return toggle_box::Alive(m_partner) ? m_partner->GetComponent<TE::Animation>() : nullptr;
}

void ToggleBox::SetHiddenActive(bool active)
{
    // The list may be null and may hold missing objects; both are passed over.
    for (int32_t i = 0; m_hiddenWhileOpen != nullptr && i < m_hiddenWhileOpen->get_Count(); ++i)
        if (TE::GameObject* object = m_hiddenWhileOpen->get_Item(i); toggle_box::Alive(object))
            object->SetActive(active);
}

// m_isOpen is read as the state before the toggle, so true means the box is about to close. Toggle
// therefore has to call this before it flips the flag.
void ToggleBox::SetAnimationDirection(TE::AnimationState* box, TE::AnimationState* partner)
{
    toggle_box::Direct(box, m_isOpen);
    toggle_box::Direct(partner, m_isOpen);
}

// Walks the whole tree under the object, itself included. Only renderers and colliders are
// switched; the objects stay active, so the box's own Update keeps running while it is closed.
void ToggleBox::SetRenderersAndColliders(TE::GameObject* object, bool enabled)
{
    if (!toggle_box::Alive(object))
        return;
    if (TE::Renderer* renderer = object->GetComponent<TE::Renderer>(); toggle_box::Alive(renderer))
        renderer->set_enabled(enabled);
    if (TE::Collider* collider = object->GetComponent<TE::Collider>(); toggle_box::Alive(collider))
        collider->set_enabled(enabled);
    TE::Transform* transform = object->get_transform();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        SetRenderersAndColliders(transform->GetChild(i)->get_gameObject(), enabled);
}

void ToggleBox::Start()
{
    SetAnimationDirection(toggle_box::StateOf(BoxAnimation(), kBoxState), toggle_box::StateOf(PartnerAnimation(), kPartnerState));
    if (toggle_box::Alive(m_partner))
        if (TE::Transform* child = TransformUtil::FindChildRecursive(m_partner->get_transform(),
                                                                    rt::StringNew(kPartnerChild));
            toggle_box::Alive(child))
            child->set_rotation(TE::Quaternion::get_identity());
    SetRenderersAndColliders(get_gameObject(), m_isOpen);
    SetHiddenActive(!m_isOpen);
    m_hintSeen = GameProgress::GetBool(rt::StringNew(kHintSeenKey), false, GameProgress::kLocal, nullptr);
}

void ToggleBox::Toggle()
{
    TE::Animation* box = BoxAnimation();
    // A call during a running animation does nothing, so m_isOpen cannot flip in the middle of a
    // movement.
    if (toggle_box::Alive(box) && box->get_isPlaying())
        return;
    // Start switched these off for a closed box, so they must be on before it can be seen opening.
    SetRenderersAndColliders(get_gameObject(), true);
    SetAnimationDirection(toggle_box::StateOf(box, kBoxState), toggle_box::StateOf(PartnerAnimation(), kPartnerState));
    if (toggle_box::Alive(box))
        box->Play(rt::StringNew(kBoxState));
    if (TE::Animation* partner = PartnerAnimation(); toggle_box::Alive(partner))
        partner->Play(rt::StringNew(kPartnerState));
    m_isOpen = !m_isOpen;
    // Opening hides the objects at once; on closing they stay hidden until Update sees the
    // animation end.
    if (m_isOpen)
        SetHiddenActive(false);
    if (m_hintSeen)
        return;
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    if (level == nullptr || !toggle_box::Alive(level) || level->m_boxHintShown)
        return;
    // The mark is kept in the level, not in the box, so another box of the same level does not
    // send the hint again.
    level->m_boxHintShown = true;
    EventManager::Send<UICommandEvent>(UICommandEvent{kHintCode});
    m_collapsePending = true;
}

void ToggleBox::ShowHidden()
{
    SetHiddenActive(true);
}

void ToggleBox::CollapseChildren()
{
    TE::Transform* transform = get_transform();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
    {
        TE::Transform* child = transform->GetChild(i);
        // x and y move to the parent's origin, while z is kept so that the children's depth order
        // does not change.
        child->set_localPosition(TE::Vector3{0.0f, 0.0f, child->get_localPosition().z});
        child->set_localRotation(TE::Quaternion::get_identity());
        child->set_localScale(TE::Vector3{0.2f, 0.2f, 0.2f});
    }
    m_isOpen = false;
}

void ToggleBox::Update()
{
    TE::Animation* box = BoxAnimation();
    const bool playing = toggle_box::Alive(box) && box->get_isPlaying();
    // True only in the frame where the animation is first seen stopped. The test of m_isOpen
    // separates the end of a closing from the end of an opening, after which the objects must stay
    // hidden.
    if (m_wasPlaying && !playing && !m_isOpen)
        SetHiddenActive(true);
    if (m_collapsePending)
    {
        // This comes before Toggle because it sets m_isOpen to false, and Toggle takes its
        // direction from that flag.
        CollapseChildren();
        Toggle();
        m_collapsePending = false;
    }
    // Read anew instead of reusing `playing`, because Toggle may have started the animation in
    // this same frame.
    m_wasPlaying = toggle_box::Alive(box) && box->get_isPlaying();
}

void TextListBehaviour::RegisterClass(rt::Image* image)
{
    using T = TextListBehaviour;
    rt::ClassBuilder<T, GameBehaviour>(image, game::kGameNamespace, "TextListBehaviour",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(T, m_texts, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(T, m_textsByKey, rt::FieldAttr::Private)
        .constructor<&T::Ctor>();
}

void ToggleBox::RegisterClass(rt::Image* image)
{
    using B = ToggleBox;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<B, TextListBehaviour>(image, game::kGameNamespace, "ToggleBox",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_hiddenWhileOpen, Pub)
        .TORVO_RT_FIELD(B, m_partner, Pub)
        .TORVO_RT_FIELD(B, m_isOpen, Pub)
        .TORVO_RT_FIELD(B, m_wasPlaying, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(B, m_hintSeen, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(B, m_collapsePending, rt::FieldAttr::Private)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, get_IsOpen)
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, Toggle)
        .TORVO_RT_METHOD(B, ShowHidden)
        .TORVO_RT_METHOD(B, Update)
        .TORVO_RT_METHOD(B, CollapseChildren);
}

void RegisterToggleBoxClasses(rt::Image* image)
{
    // ToggleBox names TextListBehaviour as its parent class, so the parent is registered first.
    TextListBehaviour::RegisterClass(image);
    ToggleBox::RegisterClass(image);
}
