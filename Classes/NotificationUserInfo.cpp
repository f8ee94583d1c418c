#include "Classes/NotificationUserInfo.h"

#include <limits>

#include "engine/scripting/Scripting.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Time.h"

namespace
{
// The ticks of 2001-01-01 00:00:00, the platform's reference date.
constexpr int64_t kReferenceDateTicks = 631139040000000000ll;
constexpr double kTicksPerSecond = 10000000.0;

[[noreturn]] void InvalidType()
{
    Scripting::RaiseTorvoException("Invalid key/value type.");
}

template <class T> bool Is(rt::Object* value)
{
    return rt::ObjectGetClass(value) == rt::ClassOf<T>();
}
} // namespace

rt::Object* PlatformValueToScript(const ak::Value& value)
{
    switch (value.GetKind())
    {
    case ak::Value::Kind::None:
        return nullptr;
    case ak::Value::Kind::Bool:
        return rt::BoxValue<bool>(value.AsBool());
    case ak::Value::Kind::Integer:
    {
        const int64_t n = value.AsInteger();
        if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
            return rt::BoxValue<int32_t>(static_cast<int32_t>(n));
        return rt::BoxValue<int64_t>(n);
    }
    case ak::Value::Kind::Real:
        return rt::BoxValue<double>(value.AsReal());
    case ak::Value::Kind::String:
        return rt::StringNewWithLength(value.AsString().data(), value.AsString().size());
    case ak::Value::Kind::Data:
    {
        // Bytes reach scripts as a list of boxed bytes, as a list of bytes comes back as data.
        auto* list = rt::NewObject<rt::ArrayList>();
        for (uint8_t b : value.AsBytes())
            list->Add(rt::BoxValue<uint8_t>(b));
        return list;
    }
    case ak::Value::Kind::Date:
    {
        // Ticks are whole; the fraction of a tick is cut off. A date DateTime cannot hold is refused.
        const double offset = value.AsDate() * kTicksPerSecond;
        if (!(offset >= -static_cast<double>(kReferenceDateTicks) &&
              offset <= static_cast<double>(rt::kMaxDateTicks - kReferenceDateTicks)))
            InvalidType();
        const int64_t ticks = static_cast<int64_t>(offset) + kReferenceDateTicks;
        return rt::BoxValue<rt::DateTime>(rt::DateTime::FromTicks(ticks, rt::DateTimeKind::Utc));
    }
    case ak::Value::Kind::Array:
    {
        auto* list = rt::NewObject<rt::ArrayList>();
        for (const ak::Value& item : value.Items())
            if (rt::Object* converted = PlatformValueToScript(item))
                list->Add(converted);
        return list;
    }
    case ak::Value::Kind::Dictionary:
        return UserInfoToScript(value);
    }
    InvalidType();
}

rt::Hashtable* UserInfoToScript(const ak::Value& dictionary)
{
    auto* table = rt::NewObject<rt::Hashtable>();
    if (dictionary.GetKind() != ak::Value::Kind::Dictionary)
        return table;
    const std::vector<std::string>& keys = dictionary.Keys();
    const std::vector<ak::Value>& values = dictionary.Items();
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i)
    {
        rt::Object* converted = PlatformValueToScript(values[i]);
        if (converted == nullptr)
            continue;
        table->Add(rt::StringNewWithLength(keys[i].data(), keys[i].size()), converted);
    }
    return table;
}

ak::Value ScriptValueToPlatform(rt::Object* value)
{
    if (value == nullptr)
        return ak::Value();
    if (rt::String* text = rt::As<rt::String>(value))
        return ak::Value(rt::StringToUtf8(text));
    if (Is<bool>(value))
        return ak::Value(rt::UnboxValue<bool>(value));
    if (Is<int32_t>(value))
        return ak::Value(static_cast<int64_t>(rt::UnboxValue<int32_t>(value)));
    if (Is<int64_t>(value))
        return ak::Value(rt::UnboxValue<int64_t>(value));
    if (Is<float>(value))
        return ak::Value(static_cast<double>(rt::UnboxValue<float>(value)));
    if (Is<double>(value))
        return ak::Value(rt::UnboxValue<double>(value));
    if (Is<rt::DateTime>(value))
    {
        const int64_t ticks = rt::UnboxValue<rt::DateTime>(value).ToUniversalTime().get_Ticks();
        return ak::Value::Date(static_cast<double>(ticks - kReferenceDateTicks) / kTicksPerSecond);
    }
    if (rt::Hashtable* table = rt::As<rt::Hashtable>(value))
    {
        ak::Value dictionary = ak::Value::Dictionary();
        rt::ArrayList* keys = table->get_Keys();
        for (int32_t i = 0; i < keys->get_Count(); ++i)
        {
            rt::Object* key = keys->get_Item(i);
            rt::Object* entry = key != nullptr ? table->get_Item(key) : nullptr;
            if (key == nullptr || entry == nullptr)
                continue;
            rt::String* name = rt::As<rt::String>(key);
            if (name == nullptr)
                InvalidType();
            dictionary.Set(rt::StringToUtf8(name), ScriptValueToPlatform(entry));
        }
        return dictionary;
    }
    if (rt::ArrayList* list = rt::As<rt::ArrayList>(value))
    {
        const int32_t count = list->get_Count();
        // A list whose first item is a byte is data: every item must be a byte.
        if (count > 0 && list->get_Item(0) != nullptr && Is<uint8_t>(list->get_Item(0)))
        {
            std::vector<uint8_t> bytes;
            bytes.reserve(static_cast<size_t>(count));
            for (int32_t i = 0; i < count; ++i)
            {
                rt::Object* item = list->get_Item(i);
                if (item == nullptr || !Is<uint8_t>(item))
                    InvalidType();
                bytes.push_back(rt::UnboxValue<uint8_t>(item));
            }
            return ak::Value::Data(std::move(bytes));
        }
        ak::Value array = ak::Value::Array();
        for (int32_t i = 0; i < count; ++i)
        {
            rt::Object* item = list->get_Item(i);
            if (item == nullptr)
                continue;
            ak::Value converted = ScriptValueToPlatform(item);
            if (!converted.IsNone())
                array.Append(std::move(converted));
        }
        return array;
    }
    InvalidType();
}
