/*
 * Checks and unpacks the values of a decoded JSON tree, throwing ContentError through Fail at the
 * first mismatch. A loader starts with Root, fetches values with Member and passes each to the
 * reader of the kind it expects. In those readers `name` only serves the error text.
 */
#include "game/services/PromoJson.h"

#include <cmath>

#include "game/core/JsonParser.h"
#include "platform/runtime/lib/Collections.h"

namespace promo
{
void Fail(const std::string& what)
{
    throw ContentError{what};
}

// A null table counts as having no members, so Member reports it as a missing member.
bool HasMember(rt::Hashtable* table, const char* name)
{
    return table != nullptr && table->ContainsKey(rt::StringNew(name));
}

rt::Object* Member(rt::Hashtable* table, const char* name)
{
    if (!HasMember(table, name))
        Fail(std::string("missing member ") + name);
    return table->get_Item(rt::StringNew(name));
}

rt::Hashtable* Table(rt::Object* value, const char* name)
{
    auto* table = value != nullptr ? rt::As<rt::Hashtable>(value) : nullptr;
    if (table == nullptr)
        Fail(std::string(name) + " is not an object");
    return table;
}

rt::ArrayList* List(rt::Object* value, const char* name)
{
    auto* list = value != nullptr ? rt::As<rt::ArrayList>(value) : nullptr;
    if (list == nullptr)
        Fail(std::string(name) + " is not an array");
    return list;
}

double Real(rt::Object* value, const char* name)
{
    // Unboxing needs the exact boxed type, so the class is compared first.
    if (value == nullptr || rt::ObjectGetClass(value) != rt::ClassOf<double>())
        Fail(std::string(name) + " is not a number");
    return rt::UnboxValue<double>(value);
}

int32_t Int(rt::Object* value, const char* name)
{
    const double d = Real(value, name);
    // The range test is negated so that NaN, for which both comparisons are false, fails as well.
    // It also has to precede the cast, which is undefined out of range. 3.0 gives 3; 2.5 and
    // 2147483648 fail.
    if (!(d >= -2147483648.0 && d <= 2147483647.0) || std::floor(d) != d)
        Fail(std::string(name) + " is not a 32-bit integer");
    return static_cast<int32_t>(d);
}

bool Bool(rt::Object* value, const char* name)
{
    if (value == nullptr || rt::ObjectGetClass(value) != rt::ClassOf<bool>())
        Fail(std::string(name) + " is not a boolean");
    return rt::UnboxValue<bool>(value);
}

rt::String* TextOrNull(rt::Object* value)
{
    return value != nullptr ? rt::As<rt::String>(value) : nullptr;
}

rt::Hashtable* Root(rt::String* text)
{
    if (text == nullptr)
        Fail("no text");
    rt::Object* tree = JsonParser::Decode(text);
    // Reports on the decode just made, so it is asked before anything else can decode.
    if (!JsonParser::DecodeSucceeded())
        Fail("not JSON");
    return Table(tree, "the root");
}
} // namespace promo
