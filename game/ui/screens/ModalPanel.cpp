/*
 * Switches panels and small scene behaviours on and off through the active state of their game
 * objects. Open and Close change that state and raise an event, while the input lock and the hub
 * entry are taken in OnEnable and given back in OnDisable, so they follow the object even when
 * other code switches it. A back key travels from InputListenerHub through OnKey to Close. The
 * animation behaviour works in two stages: Start plants an event in a clip, and the engine later
 * calls OnAnimationEnd by name.
 */
#include "game/ui/screens/ModalPanel.h"

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "game/services/InputLockRegistry.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void ModalPanel::Open()
{
    get_gameObject()->SetActive(true);
    // The delegate is null while nobody has subscribed. The object is switched on before the call,
    // so a handler finds the panel already active.
    if (m_opened != nullptr)
        m_opened->Invoke();
}

void ModalPanel::Close()
{
    get_gameObject()->SetActive(false);
    if (m_closed != nullptr)
        m_closed->Invoke();
}

void ModalPanel::OnEnable()
{
    if (InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance(); !TE::Object::RtIsNull(input))
        input->Register(this);
    // The two hub steps run whether or not a lock registry was found above.
    InputListenerHub::Push(this);
    InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &ModalPanel::OnKey>(this));
}

// Undoes OnEnable step by step; a registration left behind would let an inactive panel keep
// receiving keys.
void ModalPanel::OnDisable()
{
    if (InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance(); !TE::Object::RtIsNull(input))
        input->Unregister(this);
    InputListenerHub::Remove(this);
    // This delegate is a new object, not the one added in OnEnable, so removal relies on delegates
    // being matched by target and method.
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &ModalPanel::OnKey>(this));
}

// Close deactivates the object and so leads to OnDisable, which means this handler unsubscribes
// while the hub's event is still being raised.
void ModalPanel::OnKey(int32_t key)
{
    if (key == kBackKey)
        Close();
}

void DeactivateAfterAnimation::Start()
{
    auto* animation = GetComponent<TE::Animation>();
    TE::AnimationClip* clip = nullptr;
    if (TE::Object::op_Implicit(animation))
    {
        // A name that the animation does not know leaves the clip null; there is no fall back to
        // the default clip, and Start then ends without adding an event.
        if (m_clipName != nullptr && rt::StringLength(m_clipName) > 0)
        {
            if (TE::AnimationState* state = animation->get_Item(m_clipName); state != nullptr)
                clip = state->get_clip();
        }
        else
        {
            clip = animation->get_clip();
        }
    }
    if (!TE::Object::op_Implicit(m_target) || !TE::Object::op_Implicit(clip))
        return;
    auto* event = rt::NewObject<TE::AnimationEvent>();
    // The event sits exactly at the clip's end: a clip of 1.5 seconds gets it at 1.5.
    event->set_time(clip->get_length());
    event->set_functionName(rt::StringNew(kEndFunction));
    clip->AddEvent(event);
}

void DeactivateAfterAnimation::OnAnimationEnd()
{
    // The target was alive in Start but may have been destroyed while the clip played.
    if (TE::Object::op_Implicit(m_target))
        m_target->SetActive(false);
}

void SelfDeactivator::Deactivate()
{
    get_gameObject()->SetActive(false);
}

void ModalPanel::RegisterClass(rt::Image* image)
{
    using M = ModalPanel;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<M, TE::MonoBehaviour>(image, game::kGameNamespace, "ModalPanel", rt::TypeAttr::Public)
        .field("Closed", &M::m_closed, P)
        .field("Opened", &M::m_opened, P)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, add_Closed)
        .TORVO_RT_METHOD(M, remove_Closed)
        .TORVO_RT_METHOD(M, add_Opened)
        .TORVO_RT_METHOD(M, remove_Opened)
        .TORVO_RT_METHOD(M, Open)
        .TORVO_RT_METHOD(M, Close)
        .TORVO_RT_METHOD(M, OnEnable)
        .TORVO_RT_METHOD(M, OnDisable)
        .TORVO_RT_METHOD(M, OnKey);
    using CH = M::ClosedHandler;
    rt::ClassBuilder<CH, rt::MulticastDelegate>(image, game::kGameNamespace, "ClosedHandler",
                                                rt::TypeAttr::Public | rt::TypeAttr::Sealed)
        .delegateClass()
        .nestedIn<M>()
        .TORVO_RT_METHOD(CH, Invoke, rt::MethodAttr::Public | rt::MethodAttr::Virtual);
    using OH = M::OpenedHandler;
    rt::ClassBuilder<OH, rt::MulticastDelegate>(image, game::kGameNamespace, "OpenedHandler",
                                                rt::TypeAttr::Public | rt::TypeAttr::Sealed)
        .delegateClass()
        .nestedIn<M>()
        .TORVO_RT_METHOD(OH, Invoke, rt::MethodAttr::Public | rt::MethodAttr::Virtual);

    using D = DeactivateAfterAnimation;
    // OnAnimationEnd is registered under kEndFunction, the same constant Start writes into the
    // event, so the two names cannot drift apart.
    rt::ClassBuilder<D, TE::MonoBehaviour>(image, game::kGameNamespace, "DeactivateAfterAnimation",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(D, m_target, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_clipName, rt::FieldAttr::Public)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Start)
        .method<&D::OnAnimationEnd>(D::kEndFunction);
    rt::ClassBuilder<SelfDeactivator, TE::MonoBehaviour>(image, game::kGameNamespace, "SelfDeactivator",
                                                         rt::TypeAttr::Public)
        .constructor<&SelfDeactivator::Ctor>()
        .TORVO_RT_METHOD(SelfDeactivator, Deactivate);
}
