/*
 * Turns each UI event an object receives into calls of the callbacks stored for its kind.
 * Registration gives EventTrigger one receiver interface and one handler per kind listed in
 * EventKinds.def; each handler passes its kind's number to Fire, which walks the entries in list
 * order and invokes those that match. The entry list is shared by Fire and the accessors and is
 * made on first use.
 */
#include "engine/ui/guisystem/events/EventTrigger.h"

#include "engine/scripting/api/core/Attributes.h"
#include "engine/ui/guisystem/GuiSystem.h"

namespace guisystem
{
namespace TE = TorvoEngine;

rt::List<TriggerEntry*>* EventTrigger::get_triggers()
{
    // Also covers a list set to null through set_triggers: readers get a fresh empty list, and it
    // is stored, so entries added to it are kept.
    if (triggers == nullptr)
        triggers = rt::NewObject<rt::List<TriggerEntry*>>();
    return triggers;
}

void EventTrigger::Fire(int32_t kind, UIEventRecord* record)
{
    // The count is read once: entries a callback adds fire from the next delivery on.
    const int32_t count = get_triggers()->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        // A script may have put a null entry in the list: it is passed over, not read.
        TriggerEntry* entry = get_triggers()->get_Item(i);
        // Several entries may hold the same kind; each of them is invoked, in list order.
        if (entry != nullptr && static_cast<int32_t>(entry->eventKind) == kind && entry->callback != nullptr)
            entry->callback->Invoke(record);
    }
}

void RegisterEventTriggerClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    // The engine's event and listener classes over the record, for the callback's base.
    ClassOf<TE::EngineActionOf<UIEventRecord*>>();
    ClassOf<TE::ListenerCallOf<UIEventRecord*>>();
    ClassOf<TE::EngineEventOf<UIEventRecord*>>();
    ClassBuilder<TriggerEventKind> kinds(image, kNamespace, "TriggerEventKind");
// Expands to one named value per kind. The enum itself is built from the same list, so names and
// numbers can't drift apart.
#define TORVO_EVENT_KIND(Kind, Record) kinds.value(#Kind, TriggerEventKind::Kind);
#include "engine/ui/guisystem/events/EventKinds.def"
#undef TORVO_EVENT_KIND
    ClassBuilder<TriggerCallback, TE::EngineEventOf<UIEventRecord*>>(image, kNamespace, "TriggerCallback",
                                                                     TypeAttr::Public | TypeAttr::Serializable);
    using E = TriggerEntry;
    ClassBuilder<E>(image, kNamespace, "TriggerEntry", TypeAttr::Public | TypeAttr::Serializable)
        .TORVO_RT_FIELD(E, eventKind, FieldAttr::Public)
        .TORVO_RT_FIELD(E, callback, FieldAttr::Public)
        .constructor<&E::Ctor>();
    using T = EventTrigger;
    ClassBuilder<T, TE::MonoBehaviour> trigger(image, kNamespace, "EventTrigger", TypeAttr::Public);
    // Scripts see Fire under the name Execute.
    trigger
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* { return NewObject<TE::ComponentMenuAttribute>(StringNew(T::kComponentMenu)); }))
        .TORVO_RT_FIELD(T, triggers, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .constructor<&T::Ctor>(MethodAttr::Family)
        .TORVO_RT_METHOD(T, get_triggers)
        .TORVO_RT_METHOD(T, set_triggers)
        .TORVO_RT_METHOD(T, get_delegates, MethodAttr::Public,
                                   {Attr<ObsoleteAttribute>(&ObsoleteWith<T::kDelegatesObsolete, true>)})
        .TORVO_RT_METHOD(T, set_delegates, MethodAttr::Public,
                                   {Attr<ObsoleteAttribute>(&ObsoleteWith<T::kDelegatesObsolete, true>)})
        .method<&T::Fire>("Execute", MethodAttr::Private);
// For the kind Drop this adds the interface IDropReceiver and registers HandleKind for
// TriggerEventKind::Drop as the virtual method HandleDrop. A kind added to the list is wired up
// here without further code.
#define TORVO_EVENT_KIND(Kind, Record)                                                                       \
    trigger.implements<I##Kind##Receiver>().method<&T::HandleKind<TriggerEventKind::Kind, Record>>("Handle" #Kind, V);
#include "engine/ui/guisystem/events/EventKinds.def"
#undef TORVO_EVENT_KIND
}
} // namespace guisystem
