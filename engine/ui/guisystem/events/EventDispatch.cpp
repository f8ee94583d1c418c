/*
 * Keeps, per thread, the answers of receiver look-ups, and holds the functors, error logging and
 * class registration behind the delivery templates. A sender first asks the table for an answer;
 * on a miss it reads the two versions, walks the hierarchy and hands the result to KeepWalk with
 * those versions. All answers in a thread's table belong to one pair of structure and activation
 * versions, so a change of either makes the whole table stale at once. The list of event kinds is
 * included several times, with the macro defined differently around each use. Registration has to
 * run before a functor's class is built.
 */
#include "engine/ui/guisystem/events/EventDispatch.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/objects/ActivationVersion.h"
#include "engine/objects/StructureVersion.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/core/VertexHelper.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
rt::Class* s_functorDefinition = nullptr;
rt::List<TE::Transform*>* s_chain = nullptr;

#define TORVO_EVENT_KIND(Kind, Record) EventFunctor<I##Kind##Receiver>* s_##Kind##Functor = nullptr;
#include "engine/ui/guisystem/events/EventKinds.def"
#undef TORVO_EVENT_KIND

// The kept answers of walks, per thread. Every pointer here is a number to the collector (the storage is
// not on its heap), so nothing is kept alive by it: an answer is only read back while the structure
// version stands, and until it moves no wrapper it names has been replaced, dropped or destroyed (each
// of those moves it). An answer for an object that was already gone is never kept.
using KeptEntry = EventDispatch::KeptEntry;

// The table's storage; what a look-up reads (versions, slots, mask, count) is EventDispatch's
// per-thread KeptTable, kept in step here.
struct KeptWalks
{
    std::vector<KeptEntry> slots; // open addressing, a power of two long
    // The receivers of answers that do not have exactly one, laid end to end. Entries refer to
    // them by index, since growth may move the storage.
    std::vector<uintptr_t> receivers;

    static EventDispatch::KeptTable& Table() { return EventDispatch::t_keptTable; }

    void Clear(uint64_t s, uint64_t a)
    {
        EventDispatch::KeptTable& t = Table();
        t.structure = s;
        t.activation = a;
        // A large table is let go rather than wiped: the hierarchy may change every frame, the set of
        // objects that get events then is small again.
        if (slots.size() > 1024)
        {
            // Swapping with an empty vector gives the memory back, which clear() need not do. The
            // table must then point at the shared empty slot, where mask 0 sends every probe to
            // index 0.
            std::vector<KeptEntry>().swap(slots);
            t.slots = &EventDispatch::s_noKeptEntry;
            t.mask = 0;
            t.shift = 0;
        }
        else
            for (KeptEntry& e : slots)
            {
                // A zero object is what ends a probe. The other fields keep old values, which is
                // harmless because KeepWalk writes them all when the slot is taken again.
                e.object = 0;
                e.kind = 0;
            }
        t.used = 0;
        receivers.clear();
    }
    KeptEntry* Find(uintptr_t object, uint32_t kind)
    {
        // The cast is only written through for a slot of our own vector: the shared empty slot has
        // kind 0, and KeptKey gives 2 or more, so it never matches.
        return const_cast<KeptEntry*>(EventDispatch::FindInKeptTable(Table(), object, kind));
    }
    // Returns the slot for the pair, taking a free one if there is none; the caller fills in the
    // rest. The reference lasts until the table next grows or is cleared.
    KeptEntry& Insert(uintptr_t object, uint32_t kind)
    {
        EventDispatch::KeptTable& t = Table();
        // Keeps at least a quarter of the slots free, so that probes, which stop at a free slot,
        // come to an end. With 64 slots the 48th entry fits (192 is not above 192) and the 49th
        // grows the table (196 is). An empty vector grows on the first insert.
        if ((t.used + 1) * 4 > slots.size() * 3)
            Grow();
        for (size_t i = EventDispatch::KeptHash(object, kind, t.shift) & t.mask;; i = (i + 1) & t.mask)
        {
            KeptEntry& e = slots[i];
            if (e.object == 0 || (e.object == object && e.kind == kind))
            {
                if (e.object == 0)
                    ++t.used;
                e.object = object;
                e.kind = kind;
                return e;
            }
        }
    }
    void Grow()
    {
        EventDispatch::KeptTable& t = Table();
        // The length stays a power of two, as the mask and shift require: 0 becomes 64, then 128
        // and so on.
        std::vector<KeptEntry> old(slots.size() < 64 ? 64 : slots.size() * 2);
        old.swap(slots);
        t.slots = slots.data();
        t.mask = slots.size() - 1;
        t.shift = static_cast<uint32_t>(std::countr_zero(slots.size()));
        t.used = 0;
        // Entries are placed anew because their slots depend on the mask and shift. Insert counts
        // them again from zero and cannot grow here: 48 entries in 128 slots are well under the
        // limit.
        for (const KeptEntry& e : old)
            if (e.object != 0)
                Insert(e.object, e.kind) = e;
    }
};

thread_local KeptWalks t_kept;

std::string ClassNameOf(rt::Object* obj)
{
    return obj == nullptr ? std::string("null") : rt::ClassGetFullName(rt::ObjectGetClass(obj));
}
} // namespace

// Null until RegisterEventDispatchClasses has run; EventFunctor's RtInstantiate builds each kind's
// delegate class from it.
rt::Class* EventFunctorDefinition()
{
    return s_functorDefinition;
}

void EventDispatch::RaiseWrongRecord(UIEventRecord* record, rt::Class* expected)
{
    rt::RaiseArgumentException("data", "Invalid type: %s passed to event expecting %s",
                               ClassNameOf(record).c_str(), rt::ClassGetFullName(expected).c_str());
}

void EventDispatch::RaiseMissingResults()
{
    rt::RaiseArgumentException("results", "The list of receivers to fill is null.");
}

// Logs rather than throws, so the sender's loop goes on to the next receiver. The logged exception
// is made from a first one of the same class and text.
void EventDispatch::LogCastFailure(IEventReceiver* entry, rt::Class* expected)
{
    const std::string message =
        "Type " + rt::ClassGetFullName(expected) + " expected " + ClassNameOf(entry) + " received.";
    rt::Object* cast = rt::ExceptionFromNameMsg(nullptr, "System", "InvalidCastException", message.c_str());
    rt::Object* wrapped = rt::ExceptionNew(rt::ObjectGetClass(cast), rt::StringNew(message.c_str()), cast);
    TE::Debug::LogException(static_cast<rt::Exception*>(wrapped), rt::As<TE::Object>(entry));
}

void EventDispatch::LogReceiverError(const rt::ManagedException& e, IEventReceiver* entry)
{
    TE::Debug::LogException(static_cast<rt::Exception*>(e.Get()), rt::As<TE::Object>(entry));
}

EventDispatch::KeptVersions EventDispatch::CurrentVersions()
{
    return KeptVersions{StructureVersion::Get(), ActivationVersion::Get()};
}

uint32_t EventDispatch::NextKindNumber()
{
    // Starts after the last listed kind, so these keys never meet those of EventKinds.def. Relaxed
    // order is enough, as only the uniqueness of the number matters.
    static std::atomic<uint32_t> next{static_cast<uint32_t>(EventKindNumber::KindCount)};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void EventDispatch::DropKeptAnswers()
{
    // The versions given here do not matter to look-ups, since an empty table finds nothing;
    // KeepWalk sets the real ones before it inserts.
    t_kept.Clear(0, 0);
}

bool EventDispatch::FindKeptWalk(TE::GameObject* obj, uint32_t key, KeptWalk& out)
{
    const KeptEntry* e = FindKeptEntry(obj, key);
    if (e == nullptr)
        return false;
    out.holder = e->holder;
    out.count = static_cast<int32_t>(e->count);
    out.receivers = KeptReceivers(e);
    return true;
}

IEventReceiver* const* EventDispatch::KeptReceivers(const KeptEntry* entry)
{
    // A single receiver is held in the entry itself.
    if (entry->count == 1)
        return reinterpret_cast<IEventReceiver* const*>(&entry->receiver);
    // The pointer goes stale once another answer is kept or the table is cleared. With a count of
    // 0 it may be the end of the list and must not be read.
    return reinterpret_cast<IEventReceiver* const*>(t_kept.receivers.data() + entry->receiver);
}

void EventDispatch::KeepHandler(TE::GameObject* obj, uint32_t key, IEventReceiver* receiver, void* handler)
{
    // Finding the operation may have set up classes: the answer is looked up again.
    KeptWalks& kept = t_kept;
    if (t_keptTable.structure != StructureVersion::Get() || t_keptTable.activation != ActivationVersion::Get())
        return;
    KeptEntry* e = kept.Find(reinterpret_cast<uintptr_t>(obj), key);
    // The count is tested first: for any other count `receiver` is an index, not an address. The
    // entry may also have been replaced by one naming another receiver.
    if (e != nullptr && e->count == 1 && e->Single() == receiver)
        e->handler = handler;
}

void EventDispatch::KeepWalk(KeptVersions versions, TE::GameObject* obj, uint32_t key, TE::GameObject* holder,
                             ReceiverList* receivers)
{
    // The versions were read before the walk. If either moved during it, the answer may mix two
    // states of the hierarchy, so it is not kept.
    if (versions.structure != StructureVersion::Get() || versions.activation != ActivationVersion::Get())
        return;
    if (TE::Object::op_Equality(obj, nullptr))
        return;
    KeptWalks& kept = t_kept;
    // Answers of older versions go before the new one enters; otherwise they would pass as current
    // under the new pair.
    if (t_keptTable.structure != versions.structure || t_keptTable.activation != versions.activation)
        kept.Clear(versions.structure, versions.activation);
    KeptEntry& e = kept.Insert(reinterpret_cast<uintptr_t>(obj), key);
    e.holder = holder;
    e.count = static_cast<uint32_t>(receivers->get_Count());
    // For example, an answer with two receivers, kept when the list holds five, stores 5 and fills
    // places 5 and 6.
    e.receiver = e.count == 1 ? reinterpret_cast<uintptr_t>(receivers->get_Item(0)) : kept.receivers.size();
    // A reused slot may still hold the operation of an earlier receiver, which SendUpHierarchy
    // would call directly.
    e.handler = nullptr;
    if (e.count != 1)
        for (int32_t i = 0; i < receivers->get_Count(); ++i)
            kept.receivers.push_back(reinterpret_cast<uintptr_t>(receivers->get_Item(i)));
}

// Gives the CollectReceivers template access to the pool without its header including
// VertexHelper.h. A recycled list is cleared, so its contents must be used before it goes back.
rt::List<TE::Component*>* EventDispatch::TakeComponentList()
{
    return PooledLists<TE::Component*>::Take();
}

void EventDispatch::RecycleComponentList(rt::List<TE::Component*>* list)
{
    PooledLists<TE::Component*>::Recycle(list);
}

rt::List<TE::Transform*>* EventDispatch::SharedChain()
{
    if (s_chain == nullptr)
        s_chain = rt::NewObject<rt::List<TE::Transform*>>(30);
    return s_chain;
}

// Fills the chain from root itself up to the topmost parent; a null or gone root leaves it empty.
void EventDispatch::CollectChain(TE::GameObject* root, rt::List<TE::Transform*>* chain)
{
    chain->Clear();
    if (TE::Object::op_Equality(root, nullptr))
        return;
    for (TE::Transform* t = root->get_transform(); !TE::Object::op_Equality(t, nullptr); t = t->get_parent())
        chain->Add(t);
}

// Each getter makes its delegate on the first call and returns the same one afterwards. It is also
// stored in s_ownFunctor, because SendUpHierarchy compares against that pointer to decide whether
// it may call a kept operation directly instead of through Invoke.
#define TORVO_EVENT_KIND(Kind, Record)                                                                       \
    EventFunctor<I##Kind##Receiver>* EventDispatch::get_##Kind##Functor()                                    \
    {                                                                                                        \
        if (s_##Kind##Functor == nullptr)                                                                    \
        {                                                                                                    \
            s_##Kind##Functor = rt::NewDelegate<EventFunctor<I##Kind##Receiver>,                             \
                                                &EventDispatch::Execute<I##Kind##Receiver>>();               \
            s_ownFunctor<I##Kind##Receiver> = s_##Kind##Functor;                                             \
        }                                                                                                    \
        return s_##Kind##Functor;                                                                            \
    }
#include "engine/ui/guisystem/events/EventKinds.def"
#undef TORVO_EVENT_KIND

void RegisterEventDispatchClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t I = TypeAttr::Public | TypeAttr::Interface;
    ClassBuilder<IEventReceiver>(image, kNamespace, "IEventReceiver", I);
// The address of s_Handle goes in with each interface's method; Handle and DeliverKeptOwn find the
// receiver's operation through that field.
#define TORVO_EVENT_KIND(Kind, Record)                                                                       \
    ClassBuilder<I##Kind##Receiver>(image, kNamespace, "I" #Kind "Receiver", I)                              \
        .implements<IEventReceiver>()                                                                        \
        .abstractMethod<void(Record*)>("Handle" #Kind, &I##Kind##Receiver::s_Handle);
#include "engine/ui/guisystem/events/EventKinds.def"
#undef TORVO_EVENT_KIND
    s_functorDefinition = detail::RegisterGenericDefinition(image, kNamespace, "EventFunctor`1", 1,
                                                            TypeAttr::Public | TypeAttr::Sealed,
                                                            &detail::g_classSlot<MulticastDelegate>, nullptr);
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    ClassBuilder<EventDispatch> b(image, kNamespace, "EventDispatch",
                                  TypeAttr::Public | TypeAttr::Abstract | TypeAttr::Sealed);
#define TORVO_EVENT_KIND(Kind, Record)                                                                       \
    b.method<&EventDispatch::Execute<I##Kind##Receiver>>("Execute",                                          \
                                                         MethodAttr::Private | MethodAttr::Static)           \
        .method<&EventDispatch::get_##Kind##Functor>("get_" #Kind "Functor", S);
#include "engine/ui/guisystem/events/EventKinds.def"
#undef TORVO_EVENT_KIND
    // The templates have no single function to register, so they are entered as generic
    // definitions without one.
    b.TORVO_RT_METHOD(EventDispatch, CollectChain, S)
        .genericMethodDefinition("ShouldReceive", 1, S)
        .genericMethodDefinition("CollectReceivers", 2, S)
        .genericMethodDefinition("CastRecord", 1, S)
        .genericMethodDefinition("Send", 3, S)
        .genericMethodDefinition("SendUpHierarchy", 3, S)
        .genericMethodDefinition("HasReceiver", 1, S)
        .genericMethodDefinition("FindReceiver", 1, S);
}
} // namespace guisystem
