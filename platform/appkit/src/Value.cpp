/*
 * Builds, reads and compares a tagged value whose kind decides which member holds the payload.
 * Bool and Integer share m_Integer, Real and Date share m_Real, and arrays and dictionaries share
 * m_Items. A dictionary pairs m_Keys[i] with m_Items[i], so Set and Remove change both vectors
 * together. Reading a number from a kind that holds none gives false or zero, not an error.
 */
#include "platform/appkit/Value.h"

namespace ak
{
Value Value::Array(std::vector<Value> items)
{
    Value v;
    v.m_Kind = Kind::Array;
    v.m_Items = std::move(items);
    return v;
}

Value Value::StringArray(const std::vector<std::string>& items)
{
    Value v = Array();
    for (const std::string& s : items)
        v.m_Items.emplace_back(s);
    return v;
}

Value Value::Dictionary()
{
    Value v;
    v.m_Kind = Kind::Dictionary;
    return v;
}

Value Value::Data(std::vector<uint8_t> bytes)
{
    Value v;
    v.m_Kind = Kind::Data;
    v.m_Bytes = std::move(bytes);
    return v;
}

Value Value::Date(double secondsSinceReferenceDate)
{
    Value v;
    v.m_Kind = Kind::Date;
    v.m_Real = secondsSinceReferenceDate;
    return v;
}

bool Value::AsBool() const
{
    switch (m_Kind)
    {
    case Kind::Bool:
    case Kind::Integer:
        return m_Integer != 0;
    case Kind::Real:
        // NaN differs from 0.0, so it reads as true.
        return m_Real != 0.0;
    default:
        return false;
    }
}

int64_t Value::AsInteger() const
{
    switch (m_Kind)
    {
    case Kind::Bool:
    case Kind::Integer:
        return m_Integer;
    case Kind::Real:
        // Out-of-range reals saturate instead of being undefined.
        if (!(m_Real == m_Real))
            return 0;
        // The bound is 2^63, because INT64_MAX has no exact double. Doubles strictly between the
        // two bounds fit the cast, which drops the fraction: -2.7 gives -2.
        if (m_Real >= 9.2233720368547758e18)
            return INT64_MAX;
        if (m_Real <= -9.2233720368547758e18)
            return INT64_MIN;
        return (int64_t)m_Real;
    default:
        return 0;
    }
}

double Value::AsReal() const
{
    switch (m_Kind)
    {
    case Kind::Bool:
    case Kind::Integer:
        return (double)m_Integer;
    case Kind::Real:
        return m_Real;
    default:
        return 0.0;
    }
}

// Linear search over the keys. The result points into m_Items, so it must not be kept across a Set
// that adds a key or a Remove.
const Value* Value::Find(const std::string& key) const
{
    if (m_Kind != Kind::Dictionary)
        return nullptr;
    for (size_t i = 0; i < m_Keys.size(); ++i)
        if (m_Keys[i] == key)
            return &m_Items[i];
    return nullptr;
}

// An existing key keeps its position and only its item is replaced, so keys stay unique; a new key
// goes last. Other kinds ignore the call.
void Value::Set(const std::string& key, Value v)
{
    if (m_Kind != Kind::Dictionary)
        return;
    for (size_t i = 0; i < m_Keys.size(); ++i)
        if (m_Keys[i] == key)
        {
            m_Items[i] = std::move(v);
            return;
        }
    m_Keys.push_back(key);
    m_Items.push_back(std::move(v));
}

bool Value::Remove(const std::string& key)
{
    for (size_t i = 0; i < m_Keys.size(); ++i)
        if (m_Keys[i] == key)
        {
            m_Keys.erase(m_Keys.begin() + (long)i);
            m_Items.erase(m_Items.begin() + (long)i);
            return true;
        }
    return false;
}

bool Value::operator==(const Value& o) const
{
    if (m_Kind != o.m_Kind)
        return false;
    switch (m_Kind)
    {
    case Kind::None:
        return true;
    case Kind::Bool:
    case Kind::Integer:
        return m_Integer == o.m_Integer;
    case Kind::Real:
    case Kind::Date:
        return m_Real == o.m_Real;
    case Kind::Data:
        return m_Bytes == o.m_Bytes;
    case Kind::String:
        return m_String == o.m_String;
    case Kind::Array:
        return m_Items == o.m_Items;
    case Kind::Dictionary:
        // Order counts: the same entries added as a, b and as b, a compare unequal, since both
        // vectors are compared by position.
        return m_Keys == o.m_Keys && m_Items == o.m_Items;
    }
    return false;
}
} // namespace ak
