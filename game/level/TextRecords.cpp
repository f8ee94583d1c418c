/*
 * Turns decoded JSON into typed text records in layers: ParseJson decodes the text, ParseList
 * walks the array, each record's Ctor reads its keys, and TextOf fetches a single value. The lower
 * three layers raise an error on bad input; only ParseJson catches it and answers with an empty
 * list. Both record classes share the two templates and differ in their keys, constructors and log
 * formats.
 */
#include "game/level/TextRecords.h"

#include "game/core/GameConstants.h"
#include "game/core/JsonParser.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Format.h"

namespace text_records
{
// The text of the table's value under the key: a missing key and a null value are errors.
rt::String* TextOf(rt::Hashtable* map, const char* key)
{
    rt::String* name = rt::StringNew(key);
    if (map == nullptr)
        rt::RaiseNullReferenceException();
    // Tested before the value is read, so an absent key and a key holding null raise different
    // errors.
    if (!map->ContainsKey(name))
        rt::RaiseKeyNotFoundException("The given key '%s' was not present in the dictionary.", key);
    rt::Object* value = map->get_Item(name);
    if (value == nullptr)
        rt::RaiseNullReferenceException();
    return rt::ObjectToString(value);
}

// Works for any record type with a constructor taking a table. A null array is an error, while an
// empty one gives an empty list.
template <class R> rt::List<R*>* ParseList(rt::ArrayList* values)
{
    if (values == nullptr)
        rt::RaiseNullReferenceException();
    auto* records = rt::NewObject<rt::List<R*>>();
    const int32_t count = values->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        rt::Object* element = values->get_Item(i);
        auto* map = rt::As<rt::Hashtable>(element);
        // A null element ends up here as well as one of another type. For an array of one object
        // followed by the number 5, the error names record 1, and the record already built is
        // dropped with the list.
        if (map == nullptr)
            rt::RaiseInvalidCastException("record %d of the list is no JSON object", i);
        records->Add(rt::NewObject<R>(map));
    }
    return records;
}

// The records of a JSON text, or none when the text is no array or one of its records is bad.
template <class R> rt::List<R*>* ParseJson(rt::String* text)
{
    // A null text is never decoded, and a text whose top level is an object rather than an array
    // also leaves values null.
    rt::ArrayList* values = text == nullptr ? nullptr : rt::As<rt::ArrayList>(JsonParser::Decode(text));
    if (values == nullptr)
        return rt::NewObject<rt::List<R*>>();
    try
    {
        // One bad record discards all: three records with a faulty third give an empty list, not
        // two entries. A caller therefore cannot tell a failure from an empty array. Only the
        // runtime's own exceptions are caught.
        return ParseList<R>(values);
    }
    catch (const rt::ManagedException&)
    {
        return rt::NewObject<rt::List<R*>>();
    }
}
} // namespace text_records

void KeyedTextRecord::Ctor(rt::Hashtable* map)
{
    // Key i fills text i + 1. The first key that is missing or null stops the constructor, so the
    // order here decides which key the error names.
    m_text1 = text_records::TextOf(map, kKeys[0]);
    m_text2 = text_records::TextOf(map, kKeys[1]);
    m_text3 = text_records::TextOf(map, kKeys[2]);
    m_text4 = text_records::TextOf(map, kKeys[3]);
    m_text5 = text_records::TextOf(map, kKeys[4]);
    m_text6 = text_records::TextOf(map, kKeys[5]);
}

rt::String* KeyedTextRecord::ToString()
{
    // The arguments are not in field order, and the fifth text is left out. Id 7, name Lamp, title
    // Old lamp, kind prop and link x give "Lamp (prop): Old lamp [x] #7".
    return rt::StringFormat(rt::StringNew(kFormat), {m_text2, m_text4, m_text3, m_text6, m_text1}, true);
}

rt::List<KeyedTextRecord*>* KeyedTextRecord::ParseList(rt::ArrayList* values)
{
    return text_records::ParseList<KeyedTextRecord>(values);
}

rt::List<KeyedTextRecord*>* KeyedTextRecord::ParseJson(rt::String* text)
{
    return text_records::ParseJson<KeyedTextRecord>(text);
}

void ShortTextRecord::Ctor(rt::Hashtable* map)
{
    // These three required reads also guard the rest: TextOf raises on a null table, so the direct
    // ContainsKey calls below always have one.
    m_text1 = text_records::TextOf(map, kKeys[0]);
    m_text2 = text_records::TextOf(map, kKeys[1]);
    m_text3 = text_records::TextOf(map, kKeys[2]);
    m_text4 = nullptr;
    if (map->ContainsKey(rt::StringNew(kKeys[3])))
        m_text4 = text_records::TextOf(map, kKeys[3]);
    // Read last so that it replaces the text of the key before it when both are present. A key
    // that is present but null still raises an error, even the earlier one when this one has a
    // good value.
    if (map->ContainsKey(rt::StringNew(kKeys[4])))
        m_text4 = text_records::TextOf(map, kKeys[4]);
}

rt::String* ShortTextRecord::ToString()
{
    // The optional fourth text is not shown: name size, value 12 and kind int give "size = 12
    // [int]".
    return rt::StringFormat(rt::StringNew(kFormat), {m_text1, m_text2, m_text3}, true);
}

rt::List<ShortTextRecord*>* ShortTextRecord::ParseList(rt::ArrayList* values)
{
    return text_records::ParseList<ShortTextRecord>(values);
}

rt::List<ShortTextRecord*>* ShortTextRecord::ParseJson(rt::String* text)
{
    return text_records::ParseJson<ShortTextRecord>(text);
}

void KeyedTextRecord::RegisterClass(rt::Image* image)
{
    using K = KeyedTextRecord;
    using S = ShortTextRecord;
    constexpr uint32_t Pu = rt::FieldAttr::Public;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<K>(image, game::kGameNamespace, "KeyedTextRecord", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(K, m_text1, Pu)
        .TORVO_RT_FIELD(K, m_text2, Pu)
        .TORVO_RT_FIELD(K, m_text3, Pu)
        .TORVO_RT_FIELD(K, m_text4, Pu)
        .TORVO_RT_FIELD(K, m_text5, Pu)
        .TORVO_RT_FIELD(K, m_text6, Pu)
        .constructor<&K::Ctor>()
        .TORVO_RT_METHOD(K, ToString)
        .TORVO_RT_METHOD(K, ParseList, St)
        .TORVO_RT_METHOD(K, ParseJson, St);
    // ShortTextRecord has no registration method of its own, so it becomes known to the runtime
    // only through this call.
    rt::ClassBuilder<S>(image, game::kGameNamespace, "ShortTextRecord", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(S, m_text1, Pu)
        .TORVO_RT_FIELD(S, m_text2, Pu)
        .TORVO_RT_FIELD(S, m_text3, Pu)
        .TORVO_RT_FIELD(S, m_text4, Pu)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, ToString)
        .TORVO_RT_METHOD(S, ParseList, St)
        .TORVO_RT_METHOD(S, ParseJson, St);
}
