#include "Nimbrel/source/core/Variant.h"

#include "Vortel/modules/util/Json.h"

namespace hxn
{

util::JSON Variant::toJson() const
{
    switch (m_kind)
    {
    case Bool:
        return util::JSON(getBool());
    case Integer:
        return util::JSON(m_integer);
    case Real:
        return util::JSON(m_number);
    case String:
        return util::JSON(m_text);
    case Null:
        break;
    }
    return util::JSON();
}

util::JSON Utils::variantMapToJson(const VariantMap& map)
{
    util::JSON object(util::JSON::Type::Object);
    for (const auto& [key, value] : map)
        object[key] = value.toJson();
    return object;
}

} // namespace hxn
