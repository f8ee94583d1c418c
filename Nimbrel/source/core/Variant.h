#pragma once
// The tagged value of the SDK's variable maps: a kind, a text and a number, copied whole.
#include <cstdint>
#include <map>
#include <string>

namespace util
{
class JSON;
}

namespace hxn
{

class Variant
{
public:
    enum Kind : int32_t
    {
        Null = 0,
        Bool = 1,
        Integer = 2,
        Real = 3,
        String = 4
    };

    Variant() = default;
    Variant(bool value) : m_kind(Bool), m_number(value ? 1.0 : 0.0) {}
    Variant(int value) : m_kind(Integer), m_number(double(value)), m_integer(value) {}
    Variant(int64_t value) : m_kind(Integer), m_number(double(value)), m_integer(value) {}
    Variant(double value) : m_kind(Real), m_number(value), m_integer(int64_t(value)) {}
    Variant(const char* text) : m_kind(String), m_text(text ? text : "") {}
    Variant(std::string text) : m_kind(String), m_text(std::move(text)) {}

    Kind getKind() const noexcept { return m_kind; }
    const std::string& getString() const noexcept { return m_text; }
    double getNumber() const noexcept { return m_number; }
    int64_t getInteger() const noexcept { return m_integer; }
    bool getBool() const noexcept { return m_number != 0.0; }

    // The JSON value of the kind.
    util::JSON toJson() const;

    bool operator==(const Variant& other) const = default;

private:
    Kind m_kind = Null;
    std::string m_text;
    double m_number = 0.0;
    int64_t m_integer = 0;
};

using VariantMap = std::map<std::string, Variant>;

namespace Utils
{
// A JSON Object with one member per entry; an empty map gives an empty Object.
util::JSON variantMapToJson(const VariantMap& map);
} // namespace Utils

} // namespace hxn
