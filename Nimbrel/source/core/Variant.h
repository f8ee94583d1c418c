#pragma once
// The tagged value of the SDK's attribute maps: a kind, a text and one 64-bit scalar, copied whole.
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
    // The fixed numbers are what the game binding passes.
    enum Type : int32_t
    {
        NONE = 0,
        STRING = 1,
        BOOL = 2,
        INTEGER = 3,
        DOUBLE = 4
    };

    Variant() = default;
    Variant(bool value) : m_type(BOOL) { m_scalar.b = value; }
    Variant(int value) : m_type(INTEGER) { m_scalar.i = value; }
    Variant(int64_t value) : m_type(INTEGER) { m_scalar.i = value; }
    Variant(double value) : m_type(DOUBLE) { m_scalar.d = value; }
    Variant(const char* text) : m_type(STRING), m_text(text ? text : "") {}
    Variant(std::string text) : m_type(STRING), m_text(std::move(text)) {}

    Type getType() const noexcept { return m_type; }
    // Each typed getter throws hxn::Exception "Invalid type for Variant" (code -1) on another kind; no
    // getter converts between kinds.
    const std::string& getString() const;
    bool getBool() const;
    int64_t getInteger() const;
    double getDouble() const;

    // The JSON value of the kind; NONE gives JSON null.
    util::JSON toJson() const;

    bool operator==(const Variant& other) const noexcept;

private:
    void checkType(Type required) const;

    Type m_type = NONE;
    std::string m_text;
    union Scalar
    {
        bool b;
        int64_t i;
        double d;
    } m_scalar{.i = 0};
};

using VariantMap = std::map<std::string, Variant>;

// A version record: four numbers and their dotted text.
struct Version
{
    int32_t major;
    int32_t minor;
    int32_t patch;
    int32_t build;
    std::string text;
    // major x 1,000,000 + minor x 10,000 + patch x 100 + build.
    int64_t number() const noexcept
    {
        return int64_t(major) * 1000000 + int64_t(minor) * 10000 + int64_t(patch) * 100 + build;
    }
};

extern const Version SDK_VERSION;       // 3.5.2.0
extern const Version SECONDARY_VERSION; // 1.6.10.0
// SDK_VERSION as one number, 3050200.
extern const int64_t SDK_VERSION_NUMBER;

namespace Utils
{
// A JSON Object with one member per entry; NONE entries are dropped with an INFO record; an empty map
// gives an empty Object.
util::JSON variantMapToJson(const VariantMap& map);
// The members of a JSON object as variants. Never throws: bad text or a non-object gives an empty map
// and an ERROR record; null, array and object members are dropped with INFO records.
VariantMap jsonToMapOfVariant(const std::string& text);
} // namespace Utils

} // namespace hxn
