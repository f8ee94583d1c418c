// Readers of the cross-promotion downloads' JSON trees (the game's JSON reader gives tables, lists,
// texts, doubles and booleans). A member that is missing or of the wrong kind throws
// promo::ContentError, which the loaders turn into a failed load; nothing of it reaches the engine.
#pragma once

#include <string>

#include "platform/runtime/Corlib.h"

namespace rt
{
struct Hashtable;
struct ArrayList;
} // namespace rt

namespace promo
{
struct ContentError
{
    std::string what;
};

[[noreturn]] void Fail(const std::string& what);
// The member's value; a missing member fails.
rt::Object* Member(rt::Hashtable* table, const char* name);
bool HasMember(rt::Hashtable* table, const char* name);
rt::Hashtable* Table(rt::Object* value, const char* name);
rt::ArrayList* List(rt::Object* value, const char* name);
// A whole number within int32; a real with a fraction or out of range fails.
int32_t Int(rt::Object* value, const char* name);
double Real(rt::Object* value, const char* name);
bool Bool(rt::Object* value, const char* name);
// A text member's value; any other kind gives null (as the content document's optional texts).
rt::String* TextOrNull(rt::Object* value);
// The tree of a JSON text whose root must be an object.
rt::Hashtable* Root(rt::String* text);
} // namespace promo
