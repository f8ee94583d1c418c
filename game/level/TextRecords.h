// Two small records built from JSON objects after parsing (a JSON object as a table from text keys to
// values, as the game's JSON reader gives it): a record of six texts under fixed keys and a record of three
// texts and an optional fourth. Every value is kept as its text (the number 12 as "12"). Each has a
// class-wide reader of a JSON array of such objects and a text form for logs.
#pragma once

#include "platform/runtime/List.h"
#include "platform/runtime/Runtime.h"

namespace rt
{
struct ArrayList;
struct Hashtable;
} // namespace rt

struct KeyedTextRecord : rt::Object
{
    static constexpr const char* kKeys[6] = {"id", "name", "title", "kind", "note", "link"};
    static constexpr const char* kFormat = "{0} ({1}): {2} [{3}] #{4}";

    rt::String* m_text1;
    rt::String* m_text2;
    rt::String* m_text3;
    rt::String* m_text4;
    rt::String* m_text5;
    rt::String* m_text6;

    // Every key must be present (a missing one is a key-not-found error, a null value a null access).
    void Ctor(rt::Hashtable* map);
    rt::String* ToString();
    // A new list of records, one per element (each must be a table: an invalid cast otherwise); the first
    // failure ends the reading with its error, no partial list.
    static rt::List<KeyedTextRecord*>* ParseList(rt::ArrayList* values);
    // The records of a JSON text: an empty list when the text is no JSON array or a record fails.
    static rt::List<KeyedTextRecord*>* ParseJson(rt::String* text);

    // Registers both record classes.
    static void RegisterClass(rt::Image* image);
};

struct ShortTextRecord : rt::Object
{
    // S1 is the keyed record's second key and S3 its fourth.
    static constexpr const char* kKeys[5] = {"name", "value", "kind", "extra", "override"};
    static constexpr const char* kFormat = "{0} = {1} [{2}]";

    rt::String* m_text1;
    rt::String* m_text2;
    rt::String* m_text3;
    rt::String* m_text4; // S5's text when present, else S4's, else null

    void Ctor(rt::Hashtable* map);
    rt::String* ToString();
    static rt::List<ShortTextRecord*>* ParseList(rt::ArrayList* values);
    static rt::List<ShortTextRecord*>* ParseJson(rt::String* text);
};
