/*
 * Builds game events from a class name and a list of edited values, and sends them through the bus
 * without the caller knowing the event's C++ type. Events.def is expanded into a table whose
 * entries hold type-erased functions to check, assign, make and send one event class.
 * TypeReference finds an entry's class by name; EventDescription lines its stored parameters up
 * with the entry's fields, turns them into arguments, and fills a new event with them. Send runs
 * that whole chain on each call, so edits to the values show in the next event.
 */
#include "game/level/EventDescription.h"

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/Logging.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// One payload field of an event: its name and type, whether an argument fits it, and how it is stored.
struct EventField
{
    const char* name;
    const char* typeText;
    rt::Class* (*klass)();
    bool (*fits)(rt::Object* argument);
    void (*assign)(void* event, rt::Object* argument);
};

// Reference fields are declared as pointers, so the pointer is stripped to reach the class; value
// fields name their class directly.
template <class T> rt::Class* FieldClass()
{
    if constexpr (std::is_pointer_v<T>)
        return rt::ClassOf<std::remove_pointer_t<T>>();
    else
        return rt::ClassOf<T>();
}

// An empty argument fits any field (the field keeps its zero value); otherwise the argument must be of
// the field's class (an instance of it, for a reference field).
template <class T> bool FieldFits(rt::Object* argument)
{
    if (argument == nullptr)
        return true;
    // A value field needs the exact boxed class, as nothing is converted: a boxed int32_t does not
    // fit a float field.
    if constexpr (std::is_pointer_v<T>)
        return rt::ObjectIsInstance(argument, FieldClass<T>());
    else
        return rt::ObjectGetClass(argument) == FieldClass<T>();
}

// Unboxes and casts without checking, so FieldFits must have accepted the argument first. The
// event arrives as an untyped pointer and has to be an E whose rt::Object base sits at its very
// start.
template <class E, class T, T E::*Member> void AssignField(void* event, rt::Object* argument)
{
    T& field = static_cast<E*>(event)->*Member;
    if (argument == nullptr)
        field = T{};
    else if constexpr (std::is_pointer_v<T>)
        field = static_cast<T>(argument);
    else
        field = rt::UnboxValue<T>(argument);
}

// The text a parameter shows for its type: the runtime class's name.
template <class T> const char* FieldTypeText()
{
    rt::Class* klass = FieldClass<T>();
    return klass != nullptr ? rt::ClassGetName(klass) : "";
}

// One event class with its type erased. The function pointers are instantiated for the same E, so
// an object from make may go only to the assign and send functions of its own entry.
struct EventEntry
{
    const char* name;
    bool reference; // a class-kind event: sendable
    std::vector<EventField> fields;
    rt::Class* (*klass)();
    rt::Object* (*make)();
    void (*send)(rt::Object* event);
};

// No constructor runs here; Prepare writes the payload fields afterwards. A value-kind event gives
// null, which is why Prepare rejects those before calling make.
template <class E> rt::Object* MakeEvent()
{
    if constexpr (std::is_base_of_v<rt::Object, E>)
        return rt::NewObject<E>();
    else
        return nullptr;
}

// The cast is unchecked: the event must come from MakeEvent of the same E. For a value-kind event
// the body is empty.
template <class E> void SendEvent(rt::Object* event)
{
    if constexpr (std::is_base_of_v<rt::Object, E>)
        EventManager::Send<E>(static_cast<E*>(event));
}

// Relies on the alias E that GAME_EVENT declares around it. The trailing comma belongs to the
// macro, so fields are listed side by side without separators, and an event with no fields yields
// an empty list.
#define GAME_FIELD(type, name)                                                                               \
    EventField{#name, FieldTypeText<type>(), &FieldClass<type>, &FieldFits<type>,                            \
               &AssignField<E, type, &E::name>},
// A lambda called on the spot gives each event its own scope for the alias E, so the same alias
// can serve every entry of one initializer.
#define GAME_EVENT(name, kind, fields)                                                                       \
    []                                                                                                       \
    {                                                                                                        \
        using E = name;                                                                                      \
        return EventEntry{#name,         std::is_base_of_v<rt::Object, E>,                                   \
                          {fields},      &rt::ClassOf<E>,                                                    \
                          &MakeEvent<E>, &SendEvent<E>};                                                     \
    }(),

// Built once, on the first call, and constant afterwards, so pointers to its entries stay valid.
// Building it already asks the runtime for the field classes' names, so the first call must not
// come before the runtime can answer.
const std::vector<EventEntry>& EventTable()
{
    static const std::vector<EventEntry> table = {
#include "game/core/Events.def"
    };
    return table;
}
#undef GAME_EVENT
#undef GAME_FIELD

const EventEntry* FindEntryByClass(rt::Class* klass)
{
    for (const EventEntry& entry : EventTable())
        if (entry.klass() == klass)
            return &entry;
    return nullptr;
}

// The bare class name of a type text: an assembly part (", Assembly-CSharp") of the game's image is
// dropped, and so is the game's namespace; a text naming another assembly gives no name.
std::string BareName(std::string_view text)
{
    if (size_t comma = text.find(','); comma != std::string_view::npos)
    {
        std::string_view assembly = text.substr(comma + 1);
        while (!assembly.empty() && assembly.front() == ' ')
            assembly.remove_prefix(1);
        std::string_view image = game::kGameImage;
        if (image.ends_with(".dll"))
            image.remove_suffix(4);
        // Only the text up to the next comma is compared, so version details are ignored: for an
        // image Assembly-CSharp.dll, "Foo, Assembly-CSharp, Version=1" passes and goes on as
        // "Foo".
        if (assembly.substr(0, assembly.find(',')) != image)
            return {};
        text = text.substr(0, comma);
    }
    std::string_view ns = game::kGameNamespace;
    // The dot must follow the namespace and at least one character must follow the dot. With a
    // namespace Game, "Game.Over" becomes "Over", while "GameOver" and "Game." stay whole.
    if (!ns.empty() && text.size() > ns.size() + 1 && text.starts_with(ns) && text[ns.size()] == '.')
        text.remove_prefix(ns.size() + 1);
    return std::string(text);
}

std::string Utf8(rt::String* text)
{
    return text == nullptr ? std::string() : rt::StringToUtf8(text);
}
} // namespace

void TypeReference::Ctor()
{
    m_typeName = rt::StringEmpty();
}

rt::Object* TypeReference::Resolve()
{
    rt::Class* klass = ResolveClass();
    return klass != nullptr ? rt::ClassGetTypeObject(klass) : nullptr;
}

// The match is exact and case-sensitive. Value-kind events are found as well, so a class returned
// here is not yet proof that it can be sent.
rt::Class* TypeReference::ResolveClass()
{
    if (m_typeName == nullptr || rt::StringLength(m_typeName) == 0)
        return nullptr;
    const std::string name = BareName(Utf8(m_typeName));
    for (const EventEntry& entry : EventTable())
        if (name == entry.name)
            return entry.klass();
    return nullptr;
}

void TypeReference::RegisterClass(rt::Image* image)
{
    using T = TypeReference;
    rt::ClassBuilder<T>(image, game::kGameNamespace, "TypeReference",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(T, m_typeName, rt::FieldAttr::Public)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Resolve);
}

void EventParameter::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<EventParameter, MethodArgument>(image, game::kGameNamespace, "EventParameter",
                                                     rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&EventParameter::Ctor>();
}

void EventDescription::Ctor()
{
    m_type = rt::NewObject<TypeReference>();
    m_type->Ctor();
    m_parameters = nullptr;
    m_preparedSend = nullptr;
    m_argumentBlock = nullptr;
    m_reportedUnresolved = false;
}

// True for a value-kind event too, although Prepare raises for it.
bool EventDescription::IsValid()
{
    return m_type != nullptr && m_type->ResolveClass() != nullptr;
}

rt::String* EventDescription::GetTypeName()
{
    return TE::Deref(m_type)->m_typeName;
}

// Keeps the caller's list itself, not a copy; GetParameters later refreshes, extends and marks
// that same list in place. Clearing the flag allows one new warning for the new name.
void EventDescription::Set(rt::String* typeName, rt::List<EventParameter*>* parameters)
{
    if (m_type == nullptr)
    {
        m_type = rt::NewObject<TypeReference>();
        m_type->Ctor();
    }
    m_type->m_typeName = typeName;
    m_parameters = parameters;
    m_reportedUnresolved = false;
}

// Refreshes types and names by position and leaves the edited values alone. For a class with three
// fields, a stored list of one keeps its entry and gains two, while a stored list of five has its
// first three refreshed and its last two marked as left over.
rt::List<EventParameter*>* EventDescription::GetParameters()
{
    rt::Class* klass = TE::Deref(m_type)->ResolveClass();
    auto* fresh = rt::NewObject<rt::List<EventParameter*>>();
    const EventEntry* entry = klass != nullptr ? FindEntryByClass(klass) : nullptr;
    if (entry == nullptr)
        return fresh;
    for (const EventField& field : entry->fields)
    {
        auto* parameter = rt::NewObject<EventParameter>();
        parameter->Ctor();
        rt::Class* type = field.klass();
        parameter->m_declaredType = type != nullptr ? rt::ClassGetTypeObject(type) : nullptr;
        parameter->m_typeText = rt::StringNew(field.typeText);
        parameter->m_parameterText = rt::StringNew(field.name);
        fresh->Add(parameter);
    }
    if (m_parameters == nullptr)
    {
        m_parameters = fresh;
        return m_parameters;
    }
    const int32_t stored = m_parameters->get_Count();
    for (int32_t i = 0; i < fresh->get_Count(); ++i)
    {
        EventParameter* parameter = fresh->get_Item(i);
        EventParameter* old = i < stored ? m_parameters->get_Item(i) : nullptr;
        // A hole in the stored list is filled with the fresh entry, which is already complete and
        // needs no refresh.
        if (old == nullptr)
        {
            if (i < stored)
                m_parameters->set_Item(i, parameter);
            else
                m_parameters->Add(parameter);
            continue;
        }
        old->m_declaredType = parameter->m_declaredType;
        old->m_typeText = parameter->m_typeText;
        old->m_parameterText = parameter->m_parameterText;
    }
    // Entries beyond the class's fields stay in the list with their values but lose their type,
    // which keeps BuildArguments from counting them.
    for (int32_t i = fresh->get_Count(); i < stored; ++i)
        if (EventParameter* old = m_parameters->get_Item(i))
            old->m_declaredType = nullptr;
    return m_parameters;
}

// Goes through GetParameters first, so the stored list is brought in line with the class as a side
// effect. An unresolved type gives an empty array.
rt::Array<rt::Object*>* EventDescription::BuildArguments()
{
    rt::List<EventParameter*>* parameters = GetParameters();
    int32_t typed = 0;
    for (int32_t i = 0; i < parameters->get_Count(); ++i)
        if (EventParameter* parameter = parameters->get_Item(i);
            parameter != nullptr && parameter->m_declaredType)
            ++typed;
    // The typed entries are counted and the arguments taken from the list's first positions: a list
    // whose leftover entries sit in front gives fewer typed values, never a read past the list.
    auto* arguments = rt::NewArray<rt::Object*>(typed);
    for (int32_t k = 0; k < typed; ++k)
        if (EventParameter* parameter = parameters->get_Item(k))
            (*arguments)[k] = parameter->GetValue();
    return arguments;
}

void EventDescription::Prepare()
{
    rt::Class* klass = TE::Deref(m_type)->ResolveClass();
    if (klass == nullptr)
        return;
    // Cannot be null: the class was just resolved from this same table.
    const EventEntry& entry = *FindEntryByClass(klass);
    rt::Array<rt::Object*>* arguments = BuildArguments();
    if (!entry.reference)
        rt::RaiseInvalidCastException("%s is no reference-type game event", entry.name);
    // The length is compared first, and a mismatch stops the loop before it starts, so fields is
    // never indexed past its end.
    bool fits = arguments->Length() == static_cast<int32_t>(entry.fields.size());
    for (int32_t k = 0; fits && k < arguments->Length(); ++k)
        fits = entry.fields[k].fits((*arguments)[k]);
    if (!fits)
        rt::RaiseManagedException("System", "MissingMethodException", "Constructor on type '%s' not found.",
                                  entry.name);
    // Every check lies behind this point, so no half-filled event is left when the arguments do
    // not fit, and assign may unbox freely.
    rt::Object* event = entry.make();
    for (int32_t k = 0; k < arguments->Length(); ++k)
        entry.fields[k].assign(event, (*arguments)[k]);
    // Stored untyped; Send must cast it back to exactly this signature, a function taking one
    // rt::Object pointer.
    m_preparedSend = reinterpret_cast<void*>(entry.send);
    m_argumentBlock = rt::NewArray<rt::Object*>(1);
    (*m_argumentBlock)[0] = event;
}

void EventDescription::Send()
{
    // Must be tested before Prepare, which returns silently for an unresolved type and leaves the
    // previous send and event in place; calling on would send the old event again.
    if (TE::Deref(m_type)->ResolveClass() == nullptr)
    {
        if (!m_reportedUnresolved)
        {
            m_reportedUnresolved = true;
            TE::Debug::LogWarning(rt::StringNew(
                ("EventDescription: no event class named '" + Utf8(m_type->m_typeName) + "'; nothing is sent")
                    .c_str()));
        }
        return;
    }
    // Runs for each send, so no two sends share an event object. If it raises, nothing is sent.
    Prepare();
    reinterpret_cast<void (*)(rt::Object*)>(m_preparedSend)((*m_argumentBlock)[0]);
}

void EventDescription::RegisterClass(rt::Image* image)
{
    using D = EventDescription;
    // The prepared send is a raw function address, meaningful only in the running process, so it
    // must stay out of serialized data.
    constexpr uint32_t Hidden = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    TypeReference::RegisterClass(image);
    EventParameter::RegisterClass(image);
    rt::ClassBuilder<D>(image, game::kGameNamespace, "EventDescription",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_type, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_parameters, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_preparedSend, Hidden)
        .TORVO_RT_FIELD(D, m_argumentBlock, Hidden)
        .TORVO_RT_FIELD(D, m_reportedUnresolved, Hidden)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, IsValid)
        .TORVO_RT_METHOD(D, GetTypeName)
        .TORVO_RT_METHOD(D, Set)
        .TORVO_RT_METHOD(D, GetParameters)
        .TORVO_RT_METHOD(D, BuildArguments)
        .TORVO_RT_METHOD(D, Prepare)
        .TORVO_RT_METHOD(D, Send);
}
