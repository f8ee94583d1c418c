// The hub of the game's input events: three key events (each a handler of the engine key code; the second
// is raised for every polled key pressed), a fourth raised with the pressed object's component, the
// per-frame pump that raises the key event from the keys that went down this frame, and the stack of
// listeners that screens and dialogs push while they are open. Every event raised through the hub reaches
// only the handlers of the top listener, so the front-most screen alone reacts.
// EventRelay forwards one message of its object to its subscribers; DebrisFling throws a loose object away.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector2.h"
#include "game/core/Singleton.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

struct KeyCodeHandler : rt::TypedDelegate<void(int32_t)>
{
};

// The fourth event's handler: the component of the object that was pressed.
struct ComponentPressHandler : rt::TypedDelegate<void(TorvoEngine::Component*)>
{
};

// A test over a screen position (the drag bands of the scrolling screens), and the axis event's handler.
struct ScreenPointTest : rt::TypedDelegate<bool(TorvoEngine::Vector2)>
{
};
struct AxisHandler : rt::TypedDelegate<void(float)>
{
};

struct InputListenerHub : Singleton<InputListenerHub>
{
    static inline int32_t s_listenerCount = 0;
    static inline KeyCodeHandler* s_event1 = nullptr;
    static inline KeyCodeHandler* s_event2 = nullptr;
    static inline KeyCodeHandler* s_event3 = nullptr;
    static inline ComponentPressHandler* s_event4 = nullptr;
    static inline rt::List<rt::Object*>* s_listeners = nullptr;

    void Ctor() { Singleton<InputListenerHub>::Ctor(); }
    // Becomes the hub kept across scene loads.
    void Awake() { SetAsPersistentInstance(); }

    static void add_Event1(KeyCodeHandler* handler) { rt::EventAdd(s_event1, handler); }
    static void remove_Event1(KeyCodeHandler* handler) { rt::EventRemove(s_event1, handler); }
    static void add_Event2(KeyCodeHandler* handler) { rt::EventAdd(s_event2, handler); }
    static void remove_Event2(KeyCodeHandler* handler) { rt::EventRemove(s_event2, handler); }
    static void add_Event3(KeyCodeHandler* handler) { rt::EventAdd(s_event3, handler); }
    static void remove_Event3(KeyCodeHandler* handler) { rt::EventRemove(s_event3, handler); }
    static void add_Event4(ComponentPressHandler* handler) { rt::EventAdd(s_event4, handler); }
    static void remove_Event4(ComponentPressHandler* handler) { rt::EventRemove(s_event4, handler); }
    // Raise the first, second or third key event with the key code, or the fourth with the pressed
    // component, through DispatchToTop.
    static void RaiseEvent1(int32_t key) { DispatchToTop(s_event1, key); }
    static void RaiseEvent2(int32_t key) { DispatchToTop(s_event2, key); }
    static void RaiseEvent3(int32_t key) { DispatchToTop(s_event3, key); }
    static void RaiseEvent4(TorvoEngine::Component* pressed) { DispatchToTop(s_event4, pressed); }
    // The drag-band tests the scrolling screens give while they are enabled: a position is in a drag band
    // when any of them answers true (none given: in none). The axis event passes a horizontal axis value
    // (-1 to 1) to its handlers through DispatchToTop.
    static inline ScreenPointTest* s_dragBandTests = nullptr;
    static inline AxisHandler* s_axisEvent = nullptr;
    static void add_DragBandTest(ScreenPointTest* test) { rt::EventAdd(s_dragBandTests, test); }
    static void remove_DragBandTest(ScreenPointTest* test) { rt::EventRemove(s_dragBandTests, test); }
    static void add_AxisEvent(AxisHandler* handler) { rt::EventAdd(s_axisEvent, handler); }
    static void remove_AxisEvent(AxisHandler* handler) { rt::EventRemove(s_axisEvent, handler); }
    static bool IsInDragBand(TorvoEngine::Vector2 position);
    static void RaiseAxis(float value) { DispatchToTop(s_axisEvent, value); }
    // The listener stack: Push appends and counts; Remove counts down and takes out the first
    // occurrence (the count goes down even for a listener not on the stack). A listener pushed twice
    // must be removed twice.
    static void Push(rt::Object* listener);
    static void Remove(rt::Object* listener);
    // Whether `listener` is the last pushed (false while the stack is empty).
    static bool IsTop(rt::Object* listener);
    // Raises the key event for the keys the level reacts to that went down this frame, and the first
    // key event for the F key (the desktop full-screen toggle).
    void Update();

    // Calls the handlers of `chain` with `argument`: while listeners are pushed, every handler whose
    // target is the top listener, in order; with none pushed, every handler. A null chain calls nobody;
    // an entry of another handler type is an invalid cast; a handler's exception stops the dispatch.
    template <class D, class A> static void DispatchToTop(D* chain, A argument)
    {
        if (chain == nullptr)
            return;
        const int32_t count = rt::DelegateGetInvocationCount(chain);
        const bool stacked = s_listeners != nullptr && s_listeners->get_Count() > 0;
        for (int32_t i = 0; i < count; ++i)
        {
            rt::Delegate* entry = rt::DelegateGetInvocationEntry(chain, i);
            if (stacked && !IsTop(entry->m_target))
                continue;
            rt::Cast<D>(entry)->Invoke(argument);
        }
    }

    // Calls the handlers of `chain` with `argument`: while listeners are pushed only the first
    // handler whose target is the top listener (nobody when none is), else every handler in order.
    // A handler's exception stops the dispatch; a null chain raises NullReferenceException.
    template <class D, class A> static void Dispatch(D* chain, A argument)
    {
        if (chain == nullptr)
            rt::RaiseNullReferenceException();
        const int32_t count = rt::DelegateGetInvocationCount(chain);
        const bool stacked = s_listeners != nullptr && s_listeners->get_Count() > 0;
        for (int32_t i = 0; i < count; ++i)
        {
            D* single = rt::Cast<D>(rt::DelegateGetInvocationEntry(chain, i));
            if (stacked && !IsTop(single->m_target))
                continue;
            single->Invoke(argument);
            if (stacked)
                return;
        }
    }

    static void RegisterClass(rt::Image* image);
};

// Forwards its object's message to the subscribed handlers (earlier handlers first), each given the relay.
// The message is the engine's joint-break message of the object (a chain link's joint giving way).
struct EventRelay : TorvoEngine::MonoBehaviour
{
    struct Handler : rt::TypedDelegate<void(EventRelay*)>
    {
    };
    Handler* m_callback;

    void Raise();
    void OnJointBreak(float) { Raise(); }
    void add_Callback(Handler* handler);
    void remove_Callback(Handler* handler);

    static void RegisterClass(rt::Image* image);
};

// Throws its object away: an upward impulse tilted 30 to 60 degrees to a random side, a spin about the
// depth axis, and the object removed 3 s later.
struct DebrisFling : TorvoEngine::MonoBehaviour
{
    static constexpr float kImpulse = 15.0f;
    static constexpr float kSpin = 5.0f;
    static constexpr float kLifetime = 3.0f;

    void Start();

    static void RegisterClass(rt::Image* image);
};
