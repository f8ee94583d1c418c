// The receiver interfaces (one per event kind, from EventKinds.def) and guisystem.EventDispatch, which
// delivers an event to every active and enabled receiver of the kind on one game object, or walks up
// from an object until one has a receiver. Receiver lists come from a pool and the functors are made
// once, so a delivery allocates nothing in the steady state; the answer of a walk (or of one object's
// receivers) is kept while the hierarchy's structure and activation stay, so a repeated event costs one
// look-up and the receivers' calls.
#pragma once

#include "engine/objects/ActivationVersion.h"
#include "engine/objects/StructureVersion.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/ui/guisystem/events/EventRecords.h"
#include "engine/ui/guisystem/events/RecyclePool.h"
#include "platform/runtime/Delegate.h"

namespace guisystem
{
// Every receiver interface extends it; delivery collects components as this before the cast.
struct IEventReceiver : rt::Object
{
};

// The event kinds numbered in the order of EventKinds.def.
enum class EventKindNumber : uint32_t
{
#define TORVO_EVENT_KIND(Kind, Record) Kind,
#include "engine/ui/guisystem/events/EventKinds.def"
#undef TORVO_EVENT_KIND
    KindCount
};

#define TORVO_EVENT_KIND(Kind, Record)                                                                       \
    struct I##Kind##Receiver : rt::Object                                                                    \
    {                                                                                                        \
        using RecordType = Record;                                                                           \
        static constexpr uint32_t kKindNumber = static_cast<uint32_t>(EventKindNumber::Kind);                \
        static inline rt::Method* s_Handle = nullptr;                                                        \
        void Handle##Kind(Record* record) { rt::Dispatch<void(Record*)>(this, s_Handle, record); }           \
        void Handle(Record* record) { Handle##Kind(record); }                                                \
    };
#include "engine/ui/guisystem/events/EventKinds.def"
#undef TORVO_EVENT_KIND

rt::Class* EventFunctorDefinition();

// The delegate of one event kind: calls the receiver's operation with the record.
template <class T> struct EventFunctor : rt::TypedDelegate<void(T*, UIEventRecord*)>
{
    static rt::Class* RtInstantiate()
    {
        rt::ClassBuilder<EventFunctor, rt::MulticastDelegate> b(rt::GenericInstanceTag{},
                                                                EventFunctorDefinition());
        b.template genericArguments<T>().delegateClass().template TORVO_RT_METHOD(EventFunctor, Invoke,
            rt::MethodAttr::Public | rt::MethodAttr::Virtual);
        return b.Commit();
    }
};

struct EventDispatch : rt::Object
{
    using ReceiverList = rt::List<IEventReceiver*>;

    // A kept answer: the holder (null: none) and its receivers, valid until the next walk is kept.
    struct KeptWalk
    {
        TorvoEngine::GameObject* holder;
        int32_t count;
        IEventReceiver* const* receivers;
    };
    // One kept answer as the table holds it. Every pointer here is a number to the collector (the
    // storage is not on its heap), so nothing is kept alive by it: an answer is only read back while the
    // structure version stands, and until it moves no wrapper it names has been replaced, dropped or
    // destroyed (each of those moves it). An answer for an object that was already gone is never kept.
    struct KeptEntry
    {
        uintptr_t object; // 0: a free slot
        uint32_t kind;    // the kind's key (KeptKey; 0: a free slot)
        uint32_t count;
        TorvoEngine::GameObject* holder;
        uintptr_t receiver; // the receiver when there is one only, else the receivers' place in the kept list
        void* handler;      // the single receiver's operation for the kind, once an event has found it

        IEventReceiver* Single() const { return reinterpret_cast<IEventReceiver*>(receiver); }
    };
    // The one slot of the table while it has none of its own.
    static inline const KeptEntry s_noKeptEntry{0, 0, 0, nullptr, 0, nullptr};

    // Pointer and move records are cast to their class; a record of another class raises the argument
    // error, a null record the null-reference error.
    template <class R> static R* CastRecord(UIEventRecord* record)
    {
        if (record == nullptr)
            rt::RaiseNullReferenceException("The event record is null.");
        // A record of the class itself (the usual case) needs no walk of its class's parents.
        if (record->m_class == rt::ClassOf<R>())
            return static_cast<R*>(record);
        if (R* cast = rt::As<R>(record))
            return cast;
        RaiseWrongRecord(record, rt::ClassOf<R>());
    }
    template <class T> static void Execute(T* receiver, UIEventRecord* record)
    {
        using R = typename T::RecordType;
        if constexpr (std::is_same_v<R, UIEventRecord>)
            rt::NullCheck(receiver)->Handle(record);
        else
            rt::NullCheck(receiver)->Handle(CastRecord<R>(record));
    }

    template <class T> static bool ShouldReceive(TorvoEngine::Component* c)
    {
        if (rt::As<T>(c) == nullptr)
            return false;
        if (auto* behaviour = rt::As<TorvoEngine::Behaviour>(c))
            return behaviour->get_isActiveAndEnabled();
        return true;
    }

    template <class T> static void CollectReceivers(TorvoEngine::GameObject* obj, ReceiverList* results)
    {
        if (results == nullptr)
            RaiseMissingResults();
        if (TorvoEngine::Object::op_Equality(obj, nullptr) || !obj->get_activeInHierarchy())
            return;
        // The engine's query keeps only the components of the kind (in component order), so the others
        // never get a script wrapper made or looked up for this walk.
        rt::List<TorvoEngine::Component*>* components = TakeComponentList();
        obj->GetComponents<T>(components);
        for (int32_t i = 0; i < components->get_Count(); ++i)
        {
            TorvoEngine::Component* c = components->get_Item(i);
            if (ShouldReceive<T>(c))
                results->Add(reinterpret_cast<IEventReceiver*>(c));
        }
        RecycleComponentList(components);
    }

    // Every receiver of the kind on the target gets the event, in component order, even after one
    // marks the record used or throws (the error is logged with the receiver). True when any was found.
    template <class T>
    static bool Send(TorvoEngine::GameObject* target, UIEventRecord* record, EventFunctor<T>* functor)
    {
        ReceiverList* receivers = s_receiverLists.Take();
        ReceiversOf<T>(target, receivers);
        const int32_t count = receivers->get_Count();
        for (int32_t i = 0; i < count; ++i)
            Deliver<T>(receivers->get_Item(i), record, functor);
        s_receiverLists.Return(receivers);
        return count > 0;
    }

    // The receivers of the kind on one object, as CollectReceivers finds them; an answer found before is
    // used while the hierarchy's structure and activation stay as they were then.
    template <class T> static void ReceiversOf(TorvoEngine::GameObject* obj, ReceiverList* results)
    {
        KeptWalk kept;
        if (FindKeptWalk(obj, KeptKey<T>(false), kept))
        {
            for (int32_t i = 0; i < kept.count; ++i)
                results->Add(kept.receivers[i]);
            return;
        }
        const KeptVersions versions = CurrentVersions();
        CollectReceivers<T>(obj, results);
        KeepWalk(versions, obj, KeptKey<T>(false), obj, results);
    }

    // One receiver's delivery: a failed cast or a throwing receiver is logged with the receiver.
    template <class T>
    static void Deliver(IEventReceiver* entry, UIEventRecord* record, EventFunctor<T>* functor)
    {
        T* receiver = rt::As<T>(entry);
        if (receiver == nullptr)
        {
            LogCastFailure(entry, rt::ClassOf<T>());
            return;
        }
        DeliverTo<T>(receiver, record, functor);
    }
    // A kept receiver was found of the kind when it was kept, and its class has not changed since.
    template <class T>
    static void DeliverKept(IEventReceiver* entry, UIEventRecord* record, EventFunctor<T>* functor)
    {
        DeliverTo<T>(reinterpret_cast<T*>(entry), record, functor);
    }
    // The same delivery through the kind's own functor, whose code is Execute: the receiver's operation
    // is called at `handler` (found on the first event and kept with the answer for root, as the class of
    // a kept receiver stays while the answer is kept). Errors are raised and logged as Execute's are.
    template <class T>
    static void DeliverKeptOwn(TorvoEngine::GameObject* root, IEventReceiver* receiver, void* handler,
                               UIEventRecord* record)
    {
        using R = typename T::RecordType;
        R* cast;
        try
        {
            if constexpr (std::is_same_v<R, UIEventRecord>)
                cast = record;
            else
                cast = CastRecord<R>(record);
            if (handler == nullptr)
            {
                handler = rt::detail::VirtualEntry(receiver, T::s_Handle);
                KeepHandler(root, KeptKey<T>(true), receiver, handler);
            }
        }
        catch (const rt::ManagedException& e)
        {
            LogReceiverError(e, receiver);
            return;
        }
        CallKept<R>(receiver, handler, cast);
    }
    template <class T> static void DeliverTo(T* receiver, UIEventRecord* record, EventFunctor<T>* functor)
    {
        try
        {
            if (functor == nullptr)
                rt::RaiseNullReferenceException("The event functor is null.");
            functor->Invoke(receiver, record);
        }
        catch (const rt::ManagedException& e)
        {
            LogReceiverError(e, reinterpret_cast<IEventReceiver*>(receiver));
        }
    }

    static void CollectChain(TorvoEngine::GameObject* root, rt::List<TorvoEngine::Transform*>* chain);

    // The first active object from `from` up that holds a component of the kind (enabled or not): one
    // engine query walks the parents, so the objects between cost no crossing each. An inactive object
    // receives nothing, a gone one has no receivers.
    template <class T> static TorvoEngine::GameObject* NextHolder(TorvoEngine::GameObject* from)
    {
        if (TorvoEngine::Object::op_Equality(from, nullptr))
            return nullptr;
        TorvoEngine::Component* held = from->GetComponentInParent(TorvoEngine::TypeOf<T>());
        return held != nullptr ? held->get_gameObject() : nullptr;
    }
    template <class T> static TorvoEngine::GameObject* NextHolderAbove(TorvoEngine::GameObject* obj)
    {
        TorvoEngine::Transform* parent = obj->get_transform()->get_parent();
        return TorvoEngine::Object::op_Equality(parent, nullptr) ? nullptr
                                                                 : NextHolder<T>(parent->get_gameObject());
    }

    // From root upward, the first object with a receiver of the kind gets the event and is returned. A
    // holder whose receivers are all disabled took no event and ran no receiver's code, so the walk goes
    // on above it. The walk's answer (the holder and its receivers) is kept for the next event from the
    // same object while the hierarchy's structure and activation stay as they were.
    template <class T>
    static TorvoEngine::GameObject* SendUpHierarchy(TorvoEngine::GameObject* root, UIEventRecord* record,
                                                    EventFunctor<T>* functor)
    {
        using R = typename T::RecordType;
        if (const KeptEntry* e = FindKeptEntry(root, KeptKey<T>(true))) [[likely]]
        {
            // The usual repeated event: one kept receiver whose operation an earlier event found, sent
            // through the kind's own functor with a record of the kind's own class, so that Execute's
            // steps come down to the call. A handler is only kept for a single receiver.
            // (A handler is found only through the own functor, so it is not null once one is.)
            bool plain = e->handler != nullptr && functor == OwnFunctor<T>();
            if constexpr (!std::is_same_v<R, UIEventRecord>)
                plain = plain && record != nullptr && record->m_class == rt::ClassOf<R>();
            if (plain) [[likely]]
            {
                TorvoEngine::GameObject* holder = e->holder;
                CallKept<R>(e->Single(), e->handler, static_cast<R*>(record));
                return holder;
            }
            return SendKept<T>(root, e, record, functor);
        }
        return SendWalking<T>(root, record, functor);
    }
    template <class R> static void CallKept(IEventReceiver* receiver, void* handler, R* record)
    {
        try
        {
            // The entry's own type, as the kind's Handle dispatch calls it.
            rt::detail::EntryCaller<void, rt::detail::TypeList<R*>>::Call(handler, receiver, record);
        }
        catch (const rt::ManagedException& e)
        {
            LogReceiverError(e, receiver);
        }
    }
    // A kept answer delivered some other way: several receivers, another functor, another record.
    template <class T>
    [[gnu::noinline]] static TorvoEngine::GameObject* SendKept(TorvoEngine::GameObject* root, const KeptEntry* e,
                                                               UIEventRecord* record, EventFunctor<T>* functor)
    {
        // Read out before any delivery, which may keep other answers and move the table.
        TorvoEngine::GameObject* holder = e->holder;
        if (e->count == 1)
        {
            if (functor != nullptr && functor == OwnFunctor<T>())
                DeliverKeptOwn<T>(root, e->Single(), e->handler, record);
            else
                DeliverKept<T>(e->Single(), record, functor);
            return holder;
        }
        // A receiver's code may walk again and replace what is kept: deliver from a copy.
        ReceiverList* receivers = s_receiverLists.Take();
        IEventReceiver* const* kept = KeptReceivers(e);
        for (uint32_t i = 0; i < e->count; ++i)
            receivers->Add(kept[i]);
        for (int32_t i = 0; i < receivers->get_Count(); ++i)
            DeliverKept<T>(receivers->get_Item(i), record, functor);
        s_receiverLists.Return(receivers);
        return holder;
    }
    // No answer kept: the walk, its answer kept, and the delivery.
    template <class T>
    [[gnu::noinline]] static TorvoEngine::GameObject* SendWalking(TorvoEngine::GameObject* root,
                                                                  UIEventRecord* record, EventFunctor<T>* functor)
    {
        ReceiverList* receivers = s_receiverLists.Take();
        TorvoEngine::GameObject* holder = WalkToReceivers<T>(root, receivers);
        const int32_t count = receivers->get_Count();
        for (int32_t i = 0; i < count; ++i)
            Deliver<T>(receivers->get_Item(i), record, functor);
        s_receiverLists.Return(receivers);
        return holder;
    }

    template <class T> static bool HasReceiver(TorvoEngine::GameObject* obj)
    {
        ReceiverList* receivers = s_receiverLists.Take();
        ReceiversOf<T>(obj, receivers);
        const int32_t count = receivers->get_Count();
        s_receiverLists.Return(receivers);
        return count != 0;
    }

    template <class T> static TorvoEngine::GameObject* FindReceiver(TorvoEngine::GameObject* root)
    {
        KeptWalk kept;
        if (FindKeptWalk(root, KeptKey<T>(true), kept))
            return kept.holder;
        ReceiverList* receivers = s_receiverLists.Take();
        TorvoEngine::GameObject* holder = WalkToReceivers<T>(root, receivers);
        s_receiverLists.Return(receivers);
        return holder;
    }

    // The walk itself: the first holder from root up with receivers of the kind (they are left in
    // `receivers`), or null. Its answer is kept.
    template <class T>
    static TorvoEngine::GameObject* WalkToReceivers(TorvoEngine::GameObject* root, ReceiverList* receivers)
    {
        const KeptVersions versions = CurrentVersions();
        for (TorvoEngine::GameObject* obj = NextHolder<T>(root); obj != nullptr;
             obj = NextHolderAbove<T>(obj))
        {
            CollectReceivers<T>(obj, receivers);
            if (receivers->get_Count() > 0)
            {
                KeepWalk(versions, root, KeptKey<T>(true), obj, receivers);
                return obj;
            }
        }
        KeepWalk(versions, root, KeptKey<T>(true), nullptr, receivers);
        return nullptr;
    }

    struct KeptVersions
    {
        uint64_t structure;
        uint64_t activation;
    };
    static KeptVersions CurrentVersions();
    // The answer kept for (object, kind, walk upward or the object alone), if the hierarchy's structure
    // and activation are as they were when it was kept.
    static bool FindKeptWalk(TorvoEngine::GameObject* obj, uint32_t key, KeptWalk& out);
    // What a look-up of a kept answer reads, per thread: the versions the answers were kept under and
    // the open-addressing table of them (1 << shift long, mask one less; used 0: nothing kept).
    struct KeptTable
    {
        uint64_t structure;
        uint64_t activation;
        const KeptEntry* slots;
        size_t mask;
        size_t used;
        uint32_t shift;
    };
    static inline thread_local KeptTable t_keptTable{0, 0, &s_noKeptEntry, 0, 0, 0};
    // The object's address in 16-byte steps with the steps above the table's reach folded in (objects
    // made one after another get slots near one another, so a run of events over them reads the table
    // in order, while objects made a fixed step apart do not crowd into a few runs of slots), offset by
    // a mix of the key so that an object's kinds spread.
    static size_t KeptHash(uintptr_t object, uint32_t key, uint32_t shift)
    {
        const uint64_t steps = static_cast<uint64_t>(object) >> 4;
        const uint64_t salt = (static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> 40;
        return static_cast<size_t>((steps ^ (steps >> shift)) + salt);
    }
    // The key of a kind's answers, bit 0 set for the walk upward: the kind's number, known when compiled
    // for the kinds of EventKinds.def (so a look-up loads nothing for it), else given on first use.
    template <class T> static uint32_t KeptKey(bool upward)
    {
        if constexpr (requires { T::kKindNumber; })
            return ((T::kKindNumber + 1) << 1) | (upward ? 1u : 0u);
        else
        {
            static const uint32_t number = NextKindNumber();
            return ((number + 1) << 1) | (upward ? 1u : 0u);
        }
    }
    // A number for a receiver interface that EventKinds.def does not list, after the listed kinds'.
    static uint32_t NextKindNumber();
    static const KeptEntry* FindInKeptTable(const KeptTable& t, uintptr_t object, uint32_t kind)
    {
        for (size_t i = KeptHash(object, kind, t.shift) & t.mask;; i = (i + 1) & t.mask)
        {
            const KeptEntry& e = t.slots[i];
            if (e.object == object && e.kind == kind)
                return &e;
            if (e.object == 0)
                return nullptr;
        }
    }
    // The same answer as the table holds it (null: none), valid until the next answer is kept. Inline:
    // it is most of the cost of a repeated event. The table always has a slot to read (an empty one
    // when nothing is kept) and a free slot names no kind, so a null object finds nothing; answers kept
    // under other versions are let go when one is found.
    static const KeptEntry* FindKeptEntry(TorvoEngine::GameObject* obj, uint32_t key)
    {
        const KeptTable& t = t_keptTable;
        const KeptEntry* e = FindInKeptTable(t, reinterpret_cast<uintptr_t>(obj), key);
        if (e == nullptr)
            return nullptr;
        if (t.structure != StructureVersion::Get() || t.activation != ActivationVersion::Get()) [[unlikely]]
        {
            DropKeptAnswers();
            return nullptr;
        }
        return e;
    }
    [[gnu::noinline]] static void DropKeptAnswers();
    static IEventReceiver* const* KeptReceivers(const KeptEntry* entry);
    // Keeps an answer worked out under `versions` (nothing when they have moved since, or the object is
    // gone).
    static void KeepWalk(KeptVersions versions, TorvoEngine::GameObject* obj, uint32_t key,
                         TorvoEngine::GameObject* holder, ReceiverList* receivers);
    // Notes the single receiver's operation with the answer kept for (object, key), if it is still kept
    // and still names that receiver.
    static void KeepHandler(TorvoEngine::GameObject* obj, uint32_t key, IEventReceiver* receiver,
                            void* handler);

    // The functor each kind's getter makes (null until then).
    template <class T> static inline EventFunctor<T>* s_ownFunctor = nullptr;
    template <class T> static EventFunctor<T>* OwnFunctor() { return s_ownFunctor<T>; }

#define TORVO_EVENT_KIND(Kind, Record) static EventFunctor<I##Kind##Receiver>* get_##Kind##Functor();
#include "engine/ui/guisystem/events/EventKinds.def"
#undef TORVO_EVENT_KIND

    static inline RecyclePool<ReceiverList> s_receiverLists{nullptr,
                                                            [](ReceiverList* list) { list->Clear(); }};

private:
    [[noreturn]] static void RaiseWrongRecord(UIEventRecord* record, rt::Class* expected);
    [[noreturn]] static void RaiseMissingResults();
    static void LogCastFailure(IEventReceiver* entry, rt::Class* expected);
    static void LogReceiverError(const rt::ManagedException& e, IEventReceiver* entry);
    static rt::List<TorvoEngine::Component*>* TakeComponentList();
    static void RecycleComponentList(rt::List<TorvoEngine::Component*>* list);
    static rt::List<TorvoEngine::Transform*>* SharedChain();
};

void RegisterEventDispatchClasses(rt::Image* image);
} // namespace guisystem
