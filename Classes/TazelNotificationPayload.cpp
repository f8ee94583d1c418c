/*
 * Turns push notification data into text: device tokens into hexadecimal and payloads into JSON. A
 * payload is copied, the useful entries of its "aps" dictionary are lifted to the top level, and
 * the copy is converted recursively by PayloadToJson. Nesting is limited, and a payload beyond the
 * limit yields no JSON at all.
 */
#include "Classes/TazelNotifications.h"

#include <cstdio>

#include "Vortel/modules/util/Json.h"
#include "engine/core/utilities/Logging.h"

namespace
{
constexpr int kMaxPayloadDepth = 32;

// False when the value nests deeper than the limit.
bool PayloadToJson(const ak::Value& value, int depth, util::JSON* out)
{
    // The top-level value is at depth 0, so values down to depth 32 convert and one at depth 33
    // fails the whole payload. This bounds the recursion on data that arrives from outside.
    if (depth > kMaxPayloadDepth)
        return false;
    switch (value.GetKind())
    {
    case ak::Value::Kind::None:
        *out = util::JSON();
        return true;
    case ak::Value::Kind::Bool:
        *out = util::JSON(value.AsBool());
        return true;
    case ak::Value::Kind::Integer:
        *out = util::JSON(value.AsInteger());
        return true;
    case ak::Value::Kind::Real:
    // A date is written as its plain number, so the reader cannot tell it from a real.
    case ak::Value::Kind::Date:
        *out = util::JSON(value.AsReal());
        return true;
    case ak::Value::Kind::String:
        *out = util::JSON(value.AsString());
        return true;
    case ak::Value::Kind::Data:
        *out = util::JSON(std::string(value.AsBytes().begin(), value.AsBytes().end()));
        return true;
    case ak::Value::Kind::Array:
    {
        util::JSON array(util::JSON::Type::Array);
        for (const ak::Value& item : value.Items())
        {
            util::JSON element;
            // A failure anywhere below ends the conversion. The array is moved to the output only
            // when complete, so no partial result gets out.
            if (!PayloadToJson(item, depth + 1, &element))
                return false;
            array.append(std::move(element));
        }
        *out = std::move(array);
        return true;
    }
    case ak::Value::Kind::Dictionary:
    {
        util::JSON object(util::JSON::Type::Object);
        for (const std::string& key : value.Keys())
        {
            util::JSON member;
            // The key comes from Keys() of the same dictionary, which is why the result of Find is
            // dereferenced without a test.
            if (!PayloadToJson(*value.Find(key), depth + 1, &member))
                return false;
            object[key] = std::move(member);
        }
        *out = std::move(object);
        return true;
    }
    }
    return false;
}
} // namespace

std::string TazelNotificationsTokenText(const std::string& tokenBytes)
{
    std::string text;
    char digits[4];
    // The unsigned type matters: a negative char would widen to a long run of F digits. Bytes 0x0A
    // and 0xFF become "0AFF", with the leading zero kept.
    for (const unsigned char byte : tokenBytes)
    {
        std::snprintf(digits, sizeof digits, "%02lX", static_cast<unsigned long>(byte));
        text += digits;
    }
    return text;
}

// For {"aps": {"alert": "Hi", "badge": 3}} with clicked set, the result keeps "aps" and gains body
// "Hi", badge 3 and clicked true. Lifted entries replace top-level ones of the same name. On
// failure the json argument is left untouched.
bool TazelNotificationsPayloadJson(const ak::Value& payload, bool clicked, std::string* json)
{
    ak::Value copy = payload.GetKind() == ak::Value::Kind::Dictionary ? payload : ak::Value::Dictionary();
    if (const ak::Value* aps = payload.Find("aps"))
    {
        if (const ak::Value* alert = aps->Find("alert"))
        {
            // An alert given as a string supplies only the body; a dictionary may supply a title,
            // a body or both.
            if (alert->IsString())
                copy.Set("body", *alert);
            else if (alert->GetKind() == ak::Value::Kind::Dictionary)
            {
                if (const ak::Value* title = alert->Find("title"))
                    copy.Set("title", *title);
                if (const ak::Value* body = alert->Find("body"))
                    copy.Set("body", *body);
            }
        }
        if (const ak::Value* badge = aps->Find("badge"))
            copy.Set("badge", *badge);
        if (const ak::Value* sound = aps->Find("sound"))
            copy.Set("sound", *sound);
    }
    // Set last, so it overrides a "clicked" entry of the payload. When the flag is false, no entry
    // is added.
    if (clicked)
        copy.Set("clicked", ak::Value(true));
    util::JSON document;
    if (!PayloadToJson(copy, 0, &document))
    {
        LogConsolePrintf("Failed to serialize notification: the payload nests deeper than %d levels\n", kMaxPayloadDepth);
        return false;
    }
    *json = document.toString();
    return true;
}

