#pragma once
// util::JSON: the in-memory JSON document. Six kinds; a Number keeps a 64-bit integer and a double
// side by side; an Object keeps its members sorted by byte-wise key order. Reading and writing text:
// JSON::parse and JSON::toString.
//
// Trees of any depth are copied, compared, written and destroyed with explicit stacks on the heap,
// so a deeply nested document (such as a million nested brackets from a server) cannot exhaust the
// thread's stack.
#include "Vortel/modules/lang/Exception.h"
#include "Vortel/modules/util/FlatMap.h"

#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace util
{

namespace detail
{
class JsonVisitor;
}

class JSON
{
public:
    enum class Type : uint8_t
    {
        Null = 0,
        Bool = 1,
        Number = 2,
        String = 3,
        Array = 4,
        Object = 5
    };

    // The integer field and the double field of a Number.
    using NumberPair = std::pair<int64_t, double>;
    using array_type = std::vector<JSON>;
    using object_type = lang::flat_map<std::string, JSON, lang::detail::less>;

    class JSONException : public lang::Exception
    {
    public:
        using lang::Exception::Exception;
        ~JSONException() override;
    };

    // "Key \"{0}\" not found"
    class KeyNotFound : public JSONException
    {
    public:
        explicit KeyNotFound(std::string_view key);
        ~KeyNotFound() override;
    };

    // "Expected type: {0}, got: {1}"
    class BadType : public JSONException
    {
    public:
        BadType(Type expected, Type actual);
        ~BadType() override;
    };

    // "Parsing JSON failed!\nReason: {0}\nInput: \"{2}\" on line {1}"
    class ParseError : public JSONException
    {
    public:
        ParseError(std::string reason, uint64_t line, std::string input);
        ~ParseError() override;

        uint64_t m_line;      // 1-based line of the error
        std::string m_reason; // the reason text
        std::string m_input;  // the input at the error, at most 80 bytes, or "EOF"
    };

    // "Null", "Bool", "Number", "String", "Array", "Object", or "(invalid)".
    static const char* typeName(Type type) noexcept;

    JSON() noexcept : m_type(Type::Null) {}
    JSON(Type type);
    JSON(bool value) noexcept : m_type(Type::Bool) { m_bool = value; }
    JSON(NumberPair number) noexcept : m_type(Type::Number) { m_number = number; }
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    JSON(T value)
    noexcept : m_type(Type::Number)
    {
        m_number = fromInteger(value);
    }
    template <class T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
    JSON(T value)
    noexcept : m_type(Type::Number)
    {
        m_number = fromReal(static_cast<double>(value));
    }
    JSON(const std::string& text) : m_type(Type::String) { new (&m_string) std::string(text); }
    JSON(std::string&& text) noexcept : m_type(Type::String) { new (&m_string) std::string(std::move(text)); }
    JSON(std::string_view text) : m_type(Type::String) { new (&m_string) std::string(text); }
    JSON(const char* text) : m_type(Type::String) { new (&m_string) std::string(text ? text : ""); }
    JSON(char* text) : JSON(static_cast<const char*>(text)) {}
    // Other pointers would silently become a Bool.
    template <class T> JSON(T*) = delete;
    JSON(const array_type& elements);
    JSON(array_type&& elements) noexcept : m_type(Type::Array)
    {
        new (&m_array) array_type(std::move(elements));
    }
    JSON(const object_type& members);
    JSON(object_type&& members) noexcept : m_type(Type::Object)
    {
        new (&m_object) object_type(std::move(members));
    }
    // An Object with one String member per entry.
    JSON(const std::map<std::string, std::string>& members);

    JSON(const JSON& other);
    // Takes the payload; the source keeps its kind with an empty payload (Bool and Number keep their value).
    JSON(JSON&& other) noexcept;
    JSON& operator=(JSON other) noexcept
    {
        swap(other);
        return *this;
    }
    ~JSON();

    void swap(JSON& other) noexcept;

    Type type() const noexcept { return m_type; }
    // Throws BadType unless the value has the expected kind (any byte value may be asked for).
    void checkType(Type expected) const;

    bool getBool() const;
    int64_t getInt() const;
    double getDouble() const;
    const NumberPair& getNumber() const;
    const std::string& getString() const;
    std::string& getString();
    const array_type& getArray() const;
    array_type& getArray();
    const object_type& getObject() const;
    object_type& getObject();

    // Never throw: false or null for anything but an Object holding the key.
    bool hasKey(std::string_view key) const noexcept;
    const JSON* tryGet(std::string_view key) const noexcept;
    JSON* tryGet(std::string_view key) noexcept;
    // The member only when it exists and has the kind T.
    template <Type T> const JSON* tryGet(std::string_view key) const noexcept
    {
        const JSON* member = tryGet(key);
        return member && member->m_type == T ? member : nullptr;
    }
    template <Type T> JSON* tryGet(std::string_view key) noexcept
    {
        JSON* member = tryGet(key);
        return member && member->m_type == T ? member : nullptr;
    }
    const JSON* tryGetObject(std::string_view key) const noexcept { return tryGet<Type::Object>(key); }
    JSON* tryGetObject(std::string_view key) noexcept { return tryGet<Type::Object>(key); }
    const JSON* tryGetArray(std::string_view key) const noexcept { return tryGet<Type::Array>(key); }
    JSON* tryGetArray(std::string_view key) noexcept { return tryGet<Type::Array>(key); }
    const JSON* tryGetString(std::string_view key) const noexcept { return tryGet<Type::String>(key); }
    const NumberPair* tryGetNumber(std::string_view key) const noexcept
    {
        const JSON* member = tryGet<Type::Number>(key);
        return member ? &member->m_number : nullptr;
    }

    // A Null becomes an empty Object; other kinds throw BadType. Inserts a Null member when absent.
    JSON& operator[](std::string_view key);
    // Object check, then the member; an absent key throws KeyNotFound. Never inserts.
    const JSON& operator[](std::string_view key) const { return at(key); }
    const JSON& at(std::string_view key) const;
    JSON& at(std::string_view key);
    // Object check; true when a member was removed.
    bool erase(std::string_view key);
    // A Null becomes an empty Array; other kinds throw BadType. Grows the array with Nulls up to the index.
    JSON& operator[](size_t index);
    // A Null becomes an empty Array; other kinds throw BadType. Appends one element.
    JSON& append(JSON value);

    // Deep comparison of kind and payload (a Number compares both fields).
    bool operator==(const JSON& other) const { return equals(other, nullptr); }
    // Deep comparison in which numbers compare through sameNumber; with nullptr they compare exactly.
    bool equals(const JSON& other, bool (*sameNumber)(const NumberPair&, const NumberPair&)) const;
    bool operator!=(const JSON& other) const { return !(*this == other); }

    // Compact text, or tab-indented text when pretty.
    std::string toString(bool pretty = false) const;
    // Reads JSON text; throws ParseError.
    static JSON parse(const std::string& text);
    static JSON parse(std::string_view text);
    static JSON parse(const char* text) { return parse(std::string_view(text ? text : "")); }
    // Walks a value: scalars visit, containers begin, walk their elements (array elements under an
    // empty key, members under their own key) and end.
    static void accept(const JSON& value, const std::string& key, detail::JsonVisitor& visitor);

    static NumberPair fromReal(double value) noexcept;

private:
    // The walk of accept, for any visitor type (a final writer is called without virtual dispatch).
    template <class Visitor> static void walk(const JSON& value, const std::string& key, Visitor& visitor);

    template <class T> static NumberPair fromInteger(T value) noexcept
    {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(int64_t))
        {
            const int64_t clamped =
                value > static_cast<T>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(value);
            return {clamped, static_cast<double>(value)};
        }
        else
        {
            return {static_cast<int64_t>(value), static_cast<double>(value)};
        }
    }

    bool isNonEmptyContainer() const noexcept
    {
        return (m_type == Type::Array && !m_array.empty()) || (m_type == Type::Object && !m_object.empty());
    }
    void destroyPayload() noexcept;
    void releaseTree() noexcept;
    void copyTree(const JSON& other);

    friend class JsonReader;

    Type m_type;
    union
    {
        bool m_bool;
        NumberPair m_number;
        std::string m_string;
        array_type m_array;
        object_type m_object;
    };
};

} // namespace util
