/*
 * Polls the keyboard once per frame and passes key presses to the subscribed handlers, filtered by
 * a stack of listeners. Push and Remove change that stack, IsTop answers from its end, and the
 * dispatch templates in the header use IsTop to choose the handlers that may react. The stack and
 * the handler chains are static, so they are shared by the whole game and do not belong to one hub
 * object. The drag-band query stands apart: it asks its tests whatever listener is on top.
 * EventRelay and DebrisFling are independent components that do not touch the hub's state.
 */
#include "game/vehicle/InputListenerHub.h"

#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/GameConstants.h"

namespace TE = TorvoEngine;

namespace
{
// Escape, Return, 'd' and the number keys '1' to '5'.
constexpr int32_t kPolledKeys[] = {27, 13, 100, 49, 50, 51, 52, 53};
// 'f': the input manager's full-screen toggle listens to the first key event.
constexpr int32_t kFirstEventKeys[] = {102};
} // namespace

void InputListenerHub::Push(rt::Object* listener)
{
    // The list is made by the first Push, so code that reads the stack has to accept a null list.
    if (s_listeners == nullptr)
        s_listeners = rt::NewObject<rt::List<rt::Object*>>();
    s_listeners->Add(listener);
    ++s_listenerCount;
}

void InputListenerHub::Remove(rt::Object* listener)
{
    --s_listenerCount;
    // Taking out the first occurrence matters for duplicates: from A, B, A, removing A leaves B,
    // A, and A is still on top.
    if (s_listeners != nullptr)
        s_listeners->Remove(listener);
}

bool InputListenerHub::IsTop(rt::Object* listener)
{
    // Besides answering for an empty stack, this keeps the index below from becoming -1.
    if (s_listeners == nullptr || s_listeners->get_Count() == 0)
        return false;
    // Compares references, so a listener is on top only if it is the very object that was pushed
    // last.
    return s_listeners->get_Item(s_listeners->get_Count() - 1) == listener;
}

void InputListenerHub::Update()
{
    // Keys are raised one after another in table order, and each raise looks at the stack afresh.
    // If Escape and Return go down in the same frame and the Escape handler removes the top
    // listener, Return goes to the listener beneath it.
    for (int32_t key : kPolledKeys)
        if (TorvoEngine::Input::GetKeyDown(key))
            RaiseEvent2(key);
    for (int32_t key : kFirstEventKeys)
        if (TorvoEngine::Input::GetKeyDown(key))
            RaiseEvent1(key);
}

void EventRelay::Raise()
{
    // The chain is null while nobody has subscribed, and a joint may break then too.
    if (m_callback != nullptr)
        m_callback->Invoke(this);
}

void EventRelay::add_Callback(Handler* handler)
{
    // Combining returns the resulting chain, so it must be stored back or the new handler would be
    // lost.
    m_callback = static_cast<Handler*>(rt::DelegateCombine(m_callback, handler));
}

void EventRelay::remove_Callback(Handler* handler)
{
    // When the last handler leaves, the result is null, which Raise accepts.
    m_callback = static_cast<Handler*>(rt::DelegateRemove(m_callback, handler));
}

void DebrisFling::Start()
{
    // The sign picks the side and the range below the tilt, so the angle lies in -60 to -30 or 30
    // to 60 and the throw is never straight up.
    const float sign = TE::Random::get_value() < 0.5f ? 1.0f : -1.0f;
    const float angle = TE::Random::Range(30.0f, 60.0f) * sign;
    TE::Rigidbody* body = TE::Deref(GetComponent<TE::Rigidbody>());
    // Turning the up vector about the forward axis keeps the throw in the x-y plane. An angle of
    // 30 gives about (-0.5, 0.87, 0), which times 15 is an impulse of about (-7.5, 13, 0); -30
    // mirrors x.
    const TE::Vector3 up =
        TE::Quaternion::AngleAxis(angle, TE::Vector3::get_forward()) * TE::Vector3::get_up();
    // As an impulse it is divided by the body's mass: a mass of 3 gains a speed of 5. The spin
    // below has the same direction for either side.
    body->AddForce(up * kImpulse, TE::ForceMode::Impulse);
    body->AddTorque(TE::Vector3(0.0f, 0.0f, kSpin), TE::ForceMode::Impulse);
    // Passes the game object, not this component, so the whole object goes when the delay has run
    // out.
    TE::Object::Destroy(get_gameObject(), kLifetime);
}

bool InputListenerHub::IsInDragBand(TE::Vector2 position)
{
    // Count and entries are read from this one local chain, so a test that subscribes or
    // unsubscribes during the walk does not shift it.
    ScreenPointTest* tests = s_dragBandTests;
    const int32_t count = tests != nullptr ? rt::DelegateGetInvocationCount(tests) : 0;
    // The tests are called one by one because invoking the chain as a whole would return only the
    // last answer. The first true ends the walk, so later tests may not run.
    for (int32_t i = 0; i < count; ++i)
        if (rt::Cast<ScreenPointTest>(rt::DelegateGetInvocationEntry(tests, i))->Invoke(position))
            return true;
    return false;
}

void InputListenerHub::RegisterClass(rt::Image* image)
{
    using H = InputListenerHub;
    // Marks the methods called without a hub object; Awake and Update are registered without it
    // because they run on the component instance.
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::RegisterDelegate<KeyCodeHandler>(image, game::kGameNamespace, "KeyCodeHandler");
    rt::RegisterDelegate<ComponentPressHandler>(image, game::kGameNamespace, "ComponentPressHandler");
    rt::RegisterDelegate<ScreenPointTest>(image, game::kGameNamespace, "ScreenPointTest");
    rt::RegisterDelegate<AxisHandler>(image, game::kGameNamespace, "AxisHandler");
    rt::ClassOf<Singleton<H>>();
    rt::ClassBuilder<H, Singleton<H>>(image, game::kGameNamespace, "InputListenerHub", rt::TypeAttr::Public)
        .constructor<&H::Ctor>()
        .TORVO_RT_STATIC_FIELD(H, s_listenerCount, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(H, s_event1, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(H, s_event2, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(H, s_event3, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(H, s_event4, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(H, s_listeners, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(H, Awake)
        .TORVO_RT_METHOD(H, Push, S)
        .TORVO_RT_METHOD(H, Remove, S)
        .TORVO_RT_METHOD(H, IsTop, S)
        .TORVO_RT_METHOD(H, add_Event1, S)
        .TORVO_RT_METHOD(H, remove_Event1, S)
        .TORVO_RT_METHOD(H, add_Event2, S)
        .TORVO_RT_METHOD(H, remove_Event2, S)
        .TORVO_RT_METHOD(H, add_Event3, S)
        .TORVO_RT_METHOD(H, remove_Event3, S)
        .TORVO_RT_METHOD(H, add_Event4, S)
        .TORVO_RT_METHOD(H, remove_Event4, S)
        .TORVO_RT_METHOD(H, RaiseEvent1, S)
        .TORVO_RT_METHOD(H, RaiseEvent2, S)
        .TORVO_RT_METHOD(H, RaiseEvent3, S)
        .TORVO_RT_METHOD(H, RaiseEvent4, S)
        .TORVO_RT_METHOD(H, add_DragBandTest, S)
        .TORVO_RT_METHOD(H, remove_DragBandTest, S)
        .TORVO_RT_METHOD(H, add_AxisEvent, S)
        .TORVO_RT_METHOD(H, remove_AxisEvent, S)
        .TORVO_RT_METHOD(H, IsInDragBand, S)
        .TORVO_RT_METHOD(H, RaiseAxis, S)
        .TORVO_RT_METHOD(H, Update);

    rt::ClassBuilder<EventRelay, TE::MonoBehaviour>(image, game::kGameNamespace, "EventRelay",
                                                    rt::TypeAttr::Public)
        .TORVO_RT_FIELD(EventRelay, m_callback, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(EventRelay, Raise)
        .TORVO_RT_METHOD(EventRelay, OnJointBreak)
        .TORVO_RT_METHOD(EventRelay, add_Callback)
        .TORVO_RT_METHOD(EventRelay, remove_Callback);
    using RH = EventRelay::Handler;
    // Handler is declared inside EventRelay, so it is registered as nested in that class, under
    // its short name.
    rt::ClassBuilder<RH, rt::MulticastDelegate>(image, game::kGameNamespace, "Handler",
                                                rt::TypeAttr::Public | rt::TypeAttr::Sealed)
        .delegateClass()
        .nestedIn<EventRelay>()
        .TORVO_RT_METHOD(RH, Invoke, rt::MethodAttr::Public | rt::MethodAttr::Virtual);

    rt::ClassBuilder<DebrisFling, TE::MonoBehaviour>(image, game::kGameNamespace, "DebrisFling",
                                                     rt::TypeAttr::Public)
        .TORVO_RT_METHOD(DebrisFling, Start);
}
