// The game's JSON text reader and writer: JSON text to a tree of generic values (Hashtable for
// objects, ArrayList for arrays, strings, doubles, booleans, null) and such a tree back to compact
// text. The last failed decode's position and text are kept for error reports.
#pragma once

#include "platform/runtime/Corlib.h"

namespace rt
{
struct Hashtable;
struct ArrayList;
struct StringBuilder;
} // namespace rt

enum class JsonToken : int32_t
{
    None = 0,
    ObjectOpen = 1,
    ObjectClose = 2,
    ArrayOpen = 3,
    ArrayClose = 4,
    Colon = 5,
    Comma = 6,
    String = 7,
    Number = 8,
    True = 9,
    False = 10,
    Null = 11,
};

struct JsonParser : rt::Object
{
    // Objects and arrays nested deeper than this fail the decode.
    static constexpr int32_t kMaxDepth = 256;

    static inline int32_t s_errorPosition = -1;
    static inline rt::String* s_lastInput = nullptr;

    static rt::Object* Decode(rt::String* text);
    static rt::Hashtable* DecodeTable(rt::String* text);
    static rt::ArrayList* DecodeList(rt::String* text);
    // Null when the value (or anything inside it) has a type JSON cannot hold.
    static rt::String* Encode(rt::Object* value);
    static rt::String* EncodeTable(rt::Hashtable* table) { return Encode(reinterpret_cast<rt::Object*>(table)); }
    static rt::String* EncodeList(rt::ArrayList* list) { return Encode(reinterpret_cast<rt::Object*>(list)); }
    static bool DecodeSucceeded() { return s_errorPosition == -1; }
    static int32_t ErrorPosition() { return s_errorPosition; }
    static rt::String* ErrorExcerpt();
    static bool WriteContainer(rt::Object* value, rt::StringBuilder* builder);

    static void RegisterClass(rt::Image* image);
};
