// The game's typed event bus. There is no bus object: each event type T has one static listener slot
// (ListenerHolder<T>::m_handler), a delegate chain that Add and Remove replace and never change in
// place, so a send walks the chain it read once, the oldest listener first. Value events are copied
// into each listener; class events are one object that every listener shares.
#pragma once

#include <type_traits>

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/Events.h"
#include "platform/runtime/Delegate.h"

namespace game
{
// The generic definitions of the game image (set when the game's classes register).
rt::Class* EventHandlerDefinition();
rt::Class* SendNextFrameCoroutineDefinition();

// What a listener of T receives: the record itself for value events, the object for class events.
template <class T> using EventArg = std::conditional_t<std::is_base_of_v<rt::Object, T>, T*, T>;
} // namespace game

struct EventManager : rt::Object
{
    // The handler type of event type T: a (target, method) chain of methods taking one T.
    template <class T> struct EventHandler : rt::TypedDelegate<void(game::EventArg<T>)>
    {
        static rt::Class* RtInstantiate()
        {
            rt::ClassBuilder<EventHandler, rt::MulticastDelegate> b(rt::GenericInstanceTag{},
                                                                    game::EventHandlerDefinition());
            b.template genericArguments<T>().delegateClass().template TORVO_RT_METHOD(EventHandler, Invoke,
                rt::MethodAttr::Public | rt::MethodAttr::Virtual);
            return b.Commit();
        }
    };

    // One holder per event type, never instantiated; its chain lives for the whole run.
    template <class T> struct ListenerHolder
    {
        static inline EventHandler<T>* m_handler = nullptr;
    };

    // The coroutine of a delayed send: state 0 not started, 1 waiting, -1 finished.
    template <class T> struct SendNextFrameCoroutine : rt::Object
    {
        game::EventArg<T> m_event;
        int32_t m_state;
        rt::Object* m_current;
        game::EventArg<T> m_eventArg;

        void Ctor(int32_t state) { m_state = state; }
        bool MoveNext()
        {
            if (m_state == 0)
            {
                m_state = -1;
                m_current = rt::BoxValue<int32_t>(0); // a yielded number resumes on the next frame
                m_state = 1;
                return true;
            }
            if (m_state == 1)
            {
                m_state = -1;
                EventManager::Send<T>(m_event);
            }
            return false;
        }
        rt::Object* get_Current() { return m_current; }
        void Reset() { rt::RaiseNotSupportedException("Specified method is not supported."); }
        void Dispose() { m_state = -1; }

        static rt::Class* RtInstantiate()
        {
            using C = SendNextFrameCoroutine;
            constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual | rt::MethodAttr::Final;
            rt::ClassBuilder<C> b(rt::GenericInstanceTag{}, game::SendNextFrameCoroutineDefinition());
            b.template genericArguments<T>()
                .template implements<rt::IEnumerator>()
                .template implements<rt::IDisposable>()
                .TORVO_RT_FIELD(C, m_event, rt::FieldAttr::Public)
                .TORVO_RT_FIELD(C, m_state, rt::FieldAttr::Private)
                .TORVO_RT_FIELD(C, m_current, rt::FieldAttr::Private)
                .TORVO_RT_FIELD(C, m_eventArg, rt::FieldAttr::Public)
                .template constructor<&C::Ctor>()
                .template TORVO_RT_METHOD(C, MoveNext, V)
                .template TORVO_RT_METHOD(C, get_Current, V)
                .template TORVO_RT_METHOD(C, Reset, V)
                .template TORVO_RT_METHOD(C, Dispose, V);
            return b.Commit();
        }
    };

    // Appends the handler to the chain of T (a null handler changes nothing).
    template <class T> static void AddListener(EventHandler<T>* handler)
    {
        ListenerHolder<T>::m_handler = rt::Combine(ListenerHolder<T>::m_handler, handler);
    }
    // Removes the most recent registration equal to the handler (same target and method).
    template <class T> static void RemoveListener(EventHandler<T>* handler)
    {
        ListenerHolder<T>::m_handler = rt::Remove(ListenerHolder<T>::m_handler, handler);
    }
    // Delivers the event to every listener of T before it returns; a throwing listener ends this send.
    template <class T> static void Send(game::EventArg<T> event)
    {
        EventHandler<T>* handler = ListenerHolder<T>::m_handler;
        if (handler == nullptr)
            return;
        handler->Invoke(event);
    }
    template <class T> static SendNextFrameCoroutine<T>* SendNextFrameRoutine(game::EventArg<T> event)
    {
        auto* routine = rt::NewObject<SendNextFrameCoroutine<T>>(0);
        routine->m_eventArg = event;
        routine->m_event = routine->m_eventArg;
        return routine;
    }
    // Sends the event one frame later from a coroutine of the host; a null host raises at the call,
    // and a host destroyed before then sends nothing.
    template <class T> static void SendNextFrame(TorvoEngine::MonoBehaviour* host, game::EventArg<T> event)
    {
        TorvoEngine::Deref(host)->StartCoroutine(
            static_cast<rt::IEnumerator*>(static_cast<rt::Object*>(SendNextFrameRoutine<T>(event))));
    }

    // A handler of T bound to the listener and one of its methods, for AddListener and RemoveListener.
    template <class T, auto Method> static EventHandler<T>* Handler(rt::Object* listener)
    {
        return rt::NewDelegate<EventHandler<T>, Method>(listener);
    }
};

namespace game
{
void RegisterEventClasses(rt::Image* image);
}
