#pragma once
// ak::Value: a property-list value (nothing, boolean, integer, real, string, data, date, array, dictionary),
// used by user defaults, the bundle's information dictionary and notification user info.
#include <cstdint>
#include <string>
#include <vector>

namespace ak
{
class Value
{
public:
    enum class Kind
    {
        None,
        Bool,
        Integer,
        Real,
        String,
        Data, // bytes
        Date, // seconds since 2001-01-01 00:00:00 UTC
        Array,
        Dictionary
    };

    Value() = default;
    Value(bool b) : m_Kind(Kind::Bool), m_Integer(b ? 1 : 0) {}
    Value(int v) : m_Kind(Kind::Integer), m_Integer(v) {}
    Value(int64_t v) : m_Kind(Kind::Integer), m_Integer(v) {}
    Value(double v) : m_Kind(Kind::Real), m_Real(v) {}
    Value(const char* s) : m_Kind(s ? Kind::String : Kind::None), m_String(s ? s : "") {}
    Value(std::string s) : m_Kind(Kind::String), m_String(std::move(s)) {}
    static Value Array(std::vector<Value> items = {});
    static Value StringArray(const std::vector<std::string>& items);
    static Value Dictionary();
    static Value Data(std::vector<uint8_t> bytes);
    static Value Date(double secondsSinceReferenceDate);

    Kind GetKind() const { return m_Kind; }
    bool IsNone() const { return m_Kind == Kind::None; }
    bool IsString() const { return m_Kind == Kind::String; }
    // Booleans count as numbers, as the platform stores them as one-byte integers.
    bool IsNumber() const { return m_Kind == Kind::Bool || m_Kind == Kind::Integer || m_Kind == Kind::Real; }
    bool IsIntegerNumber() const { return m_Kind == Kind::Bool || m_Kind == Kind::Integer; }

    // Conversions answer the neutral value for other kinds (strings are not parsed).
    bool AsBool() const;
    int64_t AsInteger() const;
    double AsReal() const;
    const std::string& AsString() const { return m_String; }
    // Data's bytes (empty for other kinds); a date's seconds since 2001-01-01 UTC (0 for other kinds).
    const std::vector<uint8_t>& AsBytes() const { return m_Bytes; }
    double AsDate() const { return m_Kind == Kind::Date ? m_Real : 0.0; }

    // Arrays.
    const std::vector<Value>& Items() const { return m_Items; }
    void Append(Value v) { m_Items.push_back(std::move(v)); }

    // Dictionaries keep insertion order; Set replaces an existing key in place.
    const std::vector<std::string>& Keys() const { return m_Keys; }
    const Value* Find(const std::string& key) const;
    void Set(const std::string& key, Value v);
    bool Remove(const std::string& key);

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    Kind m_Kind = Kind::None;
    int64_t m_Integer = 0;
    double m_Real = 0.0; // a real, or a date's seconds
    std::string m_String;
    std::vector<uint8_t> m_Bytes;
    std::vector<Value> m_Items; // array items, or dictionary values parallel to m_Keys
    std::vector<std::string> m_Keys;
};
} // namespace ak
