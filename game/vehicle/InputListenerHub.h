// The hub of the game's key input, as far as the level and the overlays use it: three key events (each
// a handler of the engine key code; the second is raised for every polled key pressed), the per-frame pump
// that raises it from the keys that went down this frame, and the stack of listeners the open overlays push.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

struct KeyCodeHandler : rt::TypedDelegate<void(int32_t)>
{
};

struct InputListenerHub : TorvoEngine::MonoBehaviour
{
    static inline KeyCodeHandler* s_event1 = nullptr;
    static inline KeyCodeHandler* s_event2 = nullptr;
    static inline KeyCodeHandler* s_event3 = nullptr;
    static inline rt::List<rt::Object*>* s_listeners = nullptr;
    static inline int32_t s_listenerCount = 0;

    static void add_Event1(KeyCodeHandler* handler) { rt::EventAdd(s_event1, handler); }
    static void remove_Event1(KeyCodeHandler* handler) { rt::EventRemove(s_event1, handler); }
    static void add_Event2(KeyCodeHandler* handler) { rt::EventAdd(s_event2, handler); }
    static void remove_Event2(KeyCodeHandler* handler) { rt::EventRemove(s_event2, handler); }
    static void add_Event3(KeyCodeHandler* handler) { rt::EventAdd(s_event3, handler); }
    static void remove_Event3(KeyCodeHandler* handler) { rt::EventRemove(s_event3, handler); }
    // Call the handlers of the first, second or third key event with the key code.
    static void RaiseEvent1(int32_t key) { Raise(s_event1, key); }
    static void RaiseEvent2(int32_t key) { Raise(s_event2, key); }
    static void RaiseEvent3(int32_t key) { Raise(s_event3, key); }
    // The listener stack: Push appends and counts, Remove takes the listener out and counts down
    // (nothing for a listener not on the stack).
    static void Push(rt::Object* listener);
    static void Remove(rt::Object* listener);
    // Whether `listener` is the top of the stack (the stack is not empty).
    static bool IsTop(rt::Object* listener);
    // Raises the key event for the keys the level reacts to that went down this frame.
    void Update();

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

private:
    static void Raise(KeyCodeHandler* handlers, int32_t key)
    {
        if (handlers != nullptr)
            handlers->Invoke(key);
    }
};
