#include "Nimbrel/source/core/Variant.h"

#include "Nimbrel/source/core/Exception.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/util/Json.h"

#include <cstring>

namespace hxn
{

namespace
{

Version makeVersion(int32_t major, int32_t minor, int32_t patch, int32_t build)
{
    Version v{major, minor, patch, build, {}};
    v.text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + "." +
             std::to_string(build);
    return v;
}

} // namespace

const Version SDK_VERSION = makeVersion(3, 5, 2, 0);
const Version SECONDARY_VERSION = makeVersion(1, 6, 10, 0);
const int64_t SDK_VERSION_NUMBER = 3 * 1000000 + 5 * 10000 + 2 * 100 + 0;

void Variant::checkType(Type required) const
{
    if (m_type != required)
        throw Exception("Invalid type for Variant");
}

const std::string& Variant::getString() const
{
    checkType(STRING);
    return m_text;
}

bool Variant::getBool() const
{
    checkType(BOOL);
    return m_scalar.b;
}

int64_t Variant::getInteger() const
{
    checkType(INTEGER);
    return m_scalar.i;
}

double Variant::getDouble() const
{
    checkType(DOUBLE);
    return m_scalar.d;
}

bool Variant::operator==(const Variant& other) const noexcept
{
    if (m_type != other.m_type)
        return false;
    switch (m_type)
    {
    case STRING:
        return m_text == other.m_text;
    case BOOL:
        return m_scalar.b == other.m_scalar.b;
    case INTEGER:
        return m_scalar.i == other.m_scalar.i;
    case DOUBLE:
        return m_scalar.d == other.m_scalar.d;
    case NONE:
        break;
    }
    return true;
}

util::JSON Variant::toJson() const
{
    switch (m_type)
    {
    case BOOL:
        return util::JSON(m_scalar.b);
    case INTEGER:
        return util::JSON(util::JSON::NumberPair{m_scalar.i, double(m_scalar.i)});
    case DOUBLE:
        // The integer part is the value truncated toward zero; out of range it saturates.
    {
        const double d = m_scalar.d;
        int64_t whole = 0;
        if (d >= 9.2233720368547758e18)
            whole = INT64_MAX;
        else if (d <= -9.2233720368547758e18)
            whole = INT64_MIN;
        else if (d == d)
            whole = int64_t(d);
        return util::JSON(util::JSON::NumberPair{whole, d});
    }
    case STRING:
        return util::JSON(m_text);
    case NONE:
        break;
    }
    return util::JSON();
}

util::JSON Utils::variantMapToJson(const VariantMap& map)
{
    util::JSON object(util::JSON::Type::Object);
    for (const auto& [key, value] : map)
    {
        if (value.getType() == Variant::NONE)
        {
            lang::log::print("hxn::Utils::variantMapToJson", "core/Utils", "variantMapToJson", __LINE__,
                             lang::log::INFO, "JSON parse error: unsupported property value type for %s",
                             key.c_str());
            continue;
        }
        object[key] = value.toJson();
    }
    return object;
}

VariantMap Utils::jsonToMapOfVariant(const std::string& text)
{
    static const char* const kTag = "hxn::Utils::jsonToMapOfVariant";
    VariantMap map;
    try
    {
        const util::JSON root = util::JSON::parse(text);
        root.checkType(util::JSON::Type::Object);
        for (const auto& [key, member] : root.getObject())
        {
            switch (member.type())
            {
            case util::JSON::Type::Null:
                lang::log::print(kTag, "core/Utils", "jsonToMapOfVariant", __LINE__, lang::log::INFO,
                                 "JSON parse error: Ignoring Null value for %s.", key.c_str());
                break;
            case util::JSON::Type::Bool:
                map[key] = Variant(member.getBool());
                break;
            case util::JSON::Type::Number:
            {
                // The writer's text decides: a "." or "," (or an exponent the writer never gives an
                // integer) makes a DOUBLE.
                const std::string written = member.toString(false);
                const util::JSON::NumberPair& number = member.getNumber();
                if (written.find_first_of(".,") != std::string::npos)
                    map[key] = Variant(number.second);
                else
                    map[key] = Variant(number.first);
                break;
            }
            case util::JSON::Type::String:
                map[key] = Variant(member.getString());
                break;
            default:
                lang::log::print(kTag, "core/Utils", "jsonToMapOfVariant", __LINE__, lang::log::INFO,
                                 "JSON parse error: property value not supported for %s. Ignoring the property",
                                 key.c_str());
                break;
            }
        }
    }
    catch (const util::JSON::JSONException& e)
    {
        lang::log::print(kTag, "core/Utils", "jsonToMapOfVariant", __LINE__, lang::log::ERROR,
                         "JSON object parsing failed: '%s'", e.what());
    }
    return map;
}

} // namespace hxn
