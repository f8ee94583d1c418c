/*
 * Holds the parts of the weighted tables that need no template: the shared generic definition of
 * the pair record and the two conversions BuildWeightTable applies to a configuration map.
 * ConfigToInt32 turns a map value into a weight and ParseEnumExact turns a key's text into an enum
 * value. RegisterWeightTableClasses must run before a PairValue class is instantiated, as that
 * step reads the definition set there.
 */
#include "game/core/WeightTables.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace game
{
namespace
{
rt::Class* s_pairValueDefinition = nullptr;
}

rt::Class* PairValueDefinition()
{
    return s_pairValueDefinition;
}

int32_t ConfigToInt32(rt::Object* value)
{
    // A null weighs 0, so BuildWeightTable leaves its key out instead of failing.
    if (value == nullptr)
        return 0;
    rt::Class* klass = rt::ObjectGetClass(value);
    if (klass == rt::ClassOf<int32_t>())
        return rt::UnboxValue<int32_t>(value);
    if (klass == rt::ClassOf<int64_t>())
        return rt::ConvertToInt32(static_cast<double>(rt::UnboxValue<int64_t>(value)));
    if (klass == rt::ClassOf<double>())
        return rt::ConvertToInt32(rt::UnboxValue<double>(value));
    if (klass == rt::ClassOf<float>())
        return rt::ConvertToInt32(rt::UnboxValue<float>(value));
    if (klass == rt::ClassOf<rt::String>())
        return rt::Convert::ToInt32(static_cast<rt::String*>(value));
    rt::RaiseInvalidCastException(klass, rt::ClassOf<int32_t>());
}

int64_t ParseEnumExact(rt::Class* klass, rt::String* text)
{
    // A null text becomes an empty name, which matches no field and ends in the FormatException.
    const std::string name = text == nullptr ? std::string() : rt::StringToUtf8(text);
    std::vector<rt::Field*> fields;
    rt::ClassGetFields(klass, fields);
    for (rt::Field* field : fields)
    {
        // Enum members are static fields; the instance field that holds an enum's number is passed
        // over.
        if (!rt::FieldIsStatic(field) || name != rt::FieldGetName(field))
            continue;
        int64_t value = 0;
        rt::FieldGetStaticValue(field, &value);
        const int32_t size = rt::ClassGetValueSize(klass);
        // A 4-byte member fills only half of the zeroed 64-bit value, so -1 would read as
        // 4294967295; copying it through an int32_t restores the sign.
        if (size == 4)
        {
            int32_t narrow = 0;
            std::memcpy(&narrow, &value, sizeof narrow);
            return narrow;
        }
        return value;
    }
    rt::RaiseFormatException("Requested value '%s' was not found.", name.c_str());
}

void RegisterWeightTableClasses(rt::Image* image)
{
    s_pairValueDefinition =
        rt::detail::RegisterGenericDefinition(image, kGameNamespace, "PairValue`2", 2, rt::TypeAttr::Public,
                                              &rt::detail::g_classSlot<rt::Object>, nullptr);
    rt::ClassBuilder<PairValueComparer>(image, kGameNamespace, "PairValueComparer", rt::TypeAttr::Public);
}
} // namespace game
