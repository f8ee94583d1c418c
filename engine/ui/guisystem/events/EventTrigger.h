// guisystem.EventTrigger: receives every kind of UI event on its game object and forwards each to the
// callbacks its entries hold for that kind, so that scene data attach behaviour to any event without a
// receiver class of their own. guisystem.TriggerEntry: one event kind and its callback list.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/events/EngineEvents.h"
#include "engine/ui/guisystem/events/EventDispatch.h"

namespace guisystem
{
// The stored numbers of the event kinds: the dispatch's order of the kinds (EventKinds.def), once and
// for all, since saved entries hold the numbers.
//   0 PointerEnter   1 PointerExit   2 PointerPress   3 PointerRelease   4 PointerClick (a new entry's)
//   5 DragPrepare    6 DragStart     7 Drag           8 DragEnd          9 Drop
//  10 Scroll        11 SelectionUpdate 12 Select     13 Deselect        14 Move
//  15 Submit        16 Cancel
enum class TriggerEventKind : int32_t
{
#define TORVO_EVENT_KIND(Kind, Record) Kind,
#include "engine/ui/guisystem/events/EventKinds.def"
#undef TORVO_EVENT_KIND
};
static_assert(static_cast<int32_t>(TriggerEventKind::PointerClick) == 4);
static_assert(static_cast<int32_t>(TriggerEventKind::Cancel) == 16);

struct TriggerCallback : TorvoEngine::EngineEventOf<UIEventRecord*>
{
};

struct TriggerEntry : rt::Object
{
    TriggerEventKind eventKind;
    TriggerCallback* callback;

    void Ctor()
    {
        eventKind = TriggerEventKind::PointerClick;
        callback = rt::NewObject<TriggerCallback>();
    }
};

struct EventTrigger : TorvoEngine::MonoBehaviour
{
    rt::List<TriggerEntry*>* triggers;

    static constexpr const char* kComponentMenu = "Event/Event Trigger";
    static constexpr const char* kDelegatesObsolete = "Please use triggers instead";

    void Ctor() { MonoBehaviour::Ctor(); }

    rt::List<TriggerEntry*>* get_triggers();
    void set_triggers(rt::List<TriggerEntry*>* value) { triggers = value; }
    rt::List<TriggerEntry*>* get_delegates() { return get_triggers(); }
    void set_delegates(rt::List<TriggerEntry*>* value) { triggers = value; }

    void Fire(int32_t kind, UIEventRecord* record);
    template <TriggerEventKind K, class R> void HandleKind(R* record)
    {
        Fire(static_cast<int32_t>(K), record);
    }
};

void RegisterEventTriggerClasses(rt::Image* image);
} // namespace guisystem
