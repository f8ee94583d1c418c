// A game event configured in the scene: the name of an event class of the bus and the values of its
// constructor's parameters. At run time the description builds a fresh event from the current values and
// sends it through the typed bus with that class as the type argument.
//
// The event classes are looked up by name in a table made from the game's event list: every class-kind
// event (the bus's reference-type events) is a sendable event, its constructor taking the payload fields
// in declaration order. A value-kind event resolves (it is a game type) but is no such event, so
// preparing it raises the invalid-cast error.
#pragma once

#include "game/level/MethodReference.h"
#include "platform/runtime/List.h"

// The type an event description names, by its text (empty by default).
struct TypeReference : rt::Object
{
    rt::String* m_typeName;

    void Ctor();
    // The runtime class the name gives among the game's event classes ("Name", "Namespace.Name" or the
    // name qualified with the game's assembly), or null; Resolve answers its type object.
    rt::Class* ResolveClass();
    rt::Object* Resolve();

    static void RegisterClass(rt::Image* image);
};

// One constructor parameter and its edited values (the argument entry of a method reference: the type
// is refreshed from the class, null for an entry left over from an earlier class).
struct EventParameter : MethodArgument
{
    void Ctor() { MethodArgument::Ctor(); }
    static void RegisterClass(rt::Image* image);
};

struct EventDescription : rt::Object
{
    TypeReference* m_type;
    rt::List<EventParameter*>* m_parameters;
    // The prepared send (the bus's send for the event class) and its argument block (the event).
    void* m_preparedSend;
    rt::Array<rt::Object*>* m_argumentBlock;
    // A send of a type that does not resolve is reported once for each name set.
    bool m_reportedUnresolved;

    void Ctor();
    bool IsValid();
    rt::String* GetTypeName();
    void Set(rt::String* typeName, rt::List<EventParameter*>* parameters);
    // The stored list merged by position with the class's constructor parameters; a type that does not
    // resolve answers a new empty list and leaves the stored one alone.
    rt::List<EventParameter*>* GetParameters();
    // One argument per typed entry, taken from the first positions of the list.
    rt::Array<rt::Object*>* BuildArguments();
    // Builds the event from the current values and the send for its class; nothing when the type does not
    // resolve. Arguments that match no constructor and a class that is no reference-type event raise.
    void Prepare();
    // Sends a fresh event; nothing (logged once) when the type does not resolve.
    void Send();

    static void RegisterClass(rt::Image* image);
};
