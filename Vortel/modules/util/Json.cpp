#include "Vortel/modules/util/Json.h"

#include "Vortel/modules/util/JsonWriter.h"

#include <cmath>

namespace util
{

// ---- exceptions ----

JSON::JSONException::~JSONException() = default;

JSON::KeyNotFound::KeyNotFound(std::string_view key)
    : JSONException(lang::Format("Key \"{0}\" not found", key))
{
}
JSON::KeyNotFound::~KeyNotFound() = default;

JSON::BadType::BadType(Type expected, Type actual)
    : JSONException(lang::Format("Expected type: {0}, got: {1}", typeName(expected), typeName(actual)))
{
}
JSON::BadType::~BadType() = default;

JSON::ParseError::ParseError(std::string reason, uint64_t line, std::string input)
    : JSONException(
          lang::Format("Parsing JSON failed!\nReason: {0}\nInput: \"{2}\" on line {1}", reason, line, input)),
      m_line(line), m_reason(std::move(reason)), m_input(std::move(input))
{
}
JSON::ParseError::~ParseError() = default;

const char* JSON::typeName(Type type) noexcept
{
    switch (type)
    {
    case Type::Null:
        return "Null";
    case Type::Bool:
        return "Bool";
    case Type::Number:
        return "Number";
    case Type::String:
        return "String";
    case Type::Array:
        return "Array";
    case Type::Object:
        return "Object";
    }
    return "(invalid)";
}

JSON::NumberPair JSON::fromReal(double value) noexcept
{
    // Truncation toward zero, clamped to the signed 64-bit range (NaN gives 0).
    int64_t integer = 0;
    if (std::isnan(value))
        integer = 0;
    else if (value >= 9223372036854775808.0)
        integer = INT64_MAX;
    else if (value < -9223372036854775808.0)
        integer = INT64_MIN;
    else
        integer = static_cast<int64_t>(value);
    return {integer, value};
}

// ---- construction and destruction ----

JSON::JSON(Type type) : m_type(type)
{
    switch (type)
    {
    case Type::Bool:
        m_bool = false;
        break;
    case Type::Number:
        m_number = {0, 0.0};
        break;
    case Type::String:
        new (&m_string) std::string();
        break;
    case Type::Array:
        new (&m_array) array_type();
        break;
    case Type::Object:
        new (&m_object) object_type();
        break;
    default:
        m_type = Type::Null;
        break;
    }
}

JSON::JSON(const array_type& elements) : m_type(Type::Array)
{
    array_type copy;
    copy.reserve(elements.size());
    for (const JSON& element : elements)
        copy.push_back(element);
    new (&m_array) array_type(std::move(copy));
}

JSON::JSON(const object_type& members) : m_type(Type::Object)
{
    object_type copy;
    copy.reserve(members.size());
    for (const auto& member : members)
        copy.storage().emplace_back(member.first, member.second);
    new (&m_object) object_type(std::move(copy));
}

JSON::JSON(const std::map<std::string, std::string>& members) : m_type(Type::Object)
{
    // std::map<std::string, ...> iterates in byte order already.
    object_type copy;
    copy.reserve(members.size());
    for (const auto& member : members)
        copy.storage().emplace_back(member.first, JSON(member.second));
    new (&m_object) object_type(std::move(copy));
}

JSON::JSON(JSON&& other) noexcept : m_type(other.m_type)
{
    switch (m_type)
    {
    case Type::Bool:
        m_bool = other.m_bool;
        break;
    case Type::Number:
        m_number = other.m_number;
        break;
    case Type::String:
        new (&m_string) std::string(std::move(other.m_string));
        break;
    case Type::Array:
        new (&m_array) array_type(std::move(other.m_array));
        break;
    case Type::Object:
        new (&m_object) object_type(std::move(other.m_object));
        break;
    default:
        break;
    }
}

JSON::JSON(const JSON& other) : m_type(Type::Null)
{
    copyTree(other);
}

JSON::~JSON()
{
    if (isNonEmptyContainer())
        releaseTree();
    destroyPayload();
}

void JSON::destroyPayload() noexcept
{
    switch (m_type)
    {
    case Type::String:
        m_string.~basic_string();
        break;
    case Type::Array:
        m_array.~array_type();
        break;
    case Type::Object:
        m_object.~object_type();
        break;
    default:
        break;
    }
    m_type = Type::Null;
}

void JSON::releaseTree() noexcept
{
    // Moves every nested non-empty container out onto a heap stack before anything is freed, so
    // that each destructor below sees only shallow children: the depth of the tree never reaches
    // the machine stack.
    auto hasDeepChild = [](const JSON& node)
    {
        if (node.m_type == Type::Array)
        {
            for (const JSON& child : node.m_array)
                if (child.isNonEmptyContainer())
                    return true;
        }
        else
        {
            for (const auto& member : node.m_object.storage())
                if (member.second.isNonEmptyContainer())
                    return true;
        }
        return false;
    };
    if (!hasDeepChild(*this))
        return;

    std::vector<JSON> pending;
    auto harvest = [&pending](JSON& node)
    {
        if (node.m_type == Type::Array)
        {
            for (JSON& child : node.m_array)
                if (child.isNonEmptyContainer())
                    pending.emplace_back(std::move(child));
        }
        else
        {
            for (auto& member : node.m_object.storage())
                if (member.second.isNonEmptyContainer())
                    pending.emplace_back(std::move(member.second));
        }
    };
    harvest(*this);
    while (!pending.empty())
    {
        JSON node(std::move(pending.back()));
        pending.pop_back();
        harvest(node);
        node.destroyPayload(); // its children are scalars or empty containers now
    }
}

void JSON::copyTree(const JSON& other)
{
    // Iterative deep copy: each job fills one container whose storage was reserved to its final
    // size, so the addresses of the jobs still waiting stay valid.
    struct Job
    {
        const JSON* source;
        JSON* target;
    };
    std::vector<Job> jobs;

    // Copies the kind and, for scalars and strings, the payload; containers start empty.
    auto shallow = [&jobs](const JSON& source, JSON& target)
    {
        switch (source.m_type)
        {
        case Type::Bool:
            target.m_bool = source.m_bool;
            break;
        case Type::Number:
            target.m_number = source.m_number;
            break;
        case Type::String:
            new (&target.m_string) std::string(source.m_string);
            break;
        case Type::Array:
            new (&target.m_array) array_type();
            target.m_type = Type::Array;
            if (!source.m_array.empty())
            {
                target.m_array.reserve(source.m_array.size());
                jobs.push_back(Job{&source, &target});
            }
            return;
        case Type::Object:
            new (&target.m_object) object_type();
            target.m_type = Type::Object;
            if (!source.m_object.empty())
            {
                target.m_object.reserve(source.m_object.size());
                jobs.push_back(Job{&source, &target});
            }
            return;
        default:
            break;
        }
        target.m_type = source.m_type;
    };

    m_type = Type::Null;
    try
    {
        shallow(other, *this);
        while (!jobs.empty())
        {
            const Job job = jobs.back();
            jobs.pop_back();
            if (job.source->m_type == Type::Array)
            {
                for (const JSON& child : job.source->m_array)
                {
                    JSON& slot = job.target->m_array.emplace_back();
                    shallow(child, slot);
                }
            }
            else
            {
                auto& members = job.target->m_object.storage();
                for (const auto& member : job.source->m_object.storage())
                {
                    auto& slot = members.emplace_back(member.first, JSON());
                    shallow(member.second, slot.second);
                }
            }
        }
    }
    catch (...)
    {
        // What was built is a valid tree; free it before the constructor gives up.
        if (isNonEmptyContainer())
            releaseTree();
        destroyPayload();
        throw;
    }
}

void JSON::swap(JSON& other) noexcept
{
    if (this == &other)
        return;
    JSON tmp(std::move(other));
    other.destroyPayload();
    new (&other) JSON(std::move(*this));
    destroyPayload();
    new (this) JSON(std::move(tmp));
}

bool JSON::equals(const JSON& other, bool (*sameNumber)(const NumberPair&, const NumberPair&)) const
{
    std::vector<std::pair<const JSON*, const JSON*>> pending;
    pending.emplace_back(this, &other);
    while (!pending.empty())
    {
        const auto [a, b] = pending.back();
        pending.pop_back();
        if (a->m_type != b->m_type)
            return false;
        switch (a->m_type)
        {
        case Type::Bool:
            if (a->m_bool != b->m_bool)
                return false;
            break;
        case Type::Number:
            if (sameNumber != nullptr ? !sameNumber(a->m_number, b->m_number) : a->m_number != b->m_number)
                return false;
            break;
        case Type::String:
            if (a->m_string != b->m_string)
                return false;
            break;
        case Type::Array:
            if (a->m_array.size() != b->m_array.size())
                return false;
            for (size_t i = 0; i < a->m_array.size(); ++i)
                pending.emplace_back(&a->m_array[i], &b->m_array[i]);
            break;
        case Type::Object:
        {
            const auto& ma = a->m_object.storage();
            const auto& mb = b->m_object.storage();
            if (ma.size() != mb.size())
                return false;
            for (size_t i = 0; i < ma.size(); ++i)
            {
                if (ma[i].first != mb[i].first)
                    return false;
                pending.emplace_back(&ma[i].second, &mb[i].second);
            }
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// ---- access ----

void JSON::checkType(Type expected) const
{
    if (m_type != expected)
        throw BadType(expected, m_type);
}

bool JSON::getBool() const
{
    checkType(Type::Bool);
    return m_bool;
}

int64_t JSON::getInt() const
{
    checkType(Type::Number);
    return m_number.first;
}

double JSON::getDouble() const
{
    checkType(Type::Number);
    return m_number.second;
}

const JSON::NumberPair& JSON::getNumber() const
{
    checkType(Type::Number);
    return m_number;
}

const std::string& JSON::getString() const
{
    checkType(Type::String);
    return m_string;
}

std::string& JSON::getString()
{
    checkType(Type::String);
    return m_string;
}

const JSON::array_type& JSON::getArray() const
{
    checkType(Type::Array);
    return m_array;
}

JSON::array_type& JSON::getArray()
{
    checkType(Type::Array);
    return m_array;
}

const JSON::object_type& JSON::getObject() const
{
    checkType(Type::Object);
    return m_object;
}

JSON::object_type& JSON::getObject()
{
    checkType(Type::Object);
    return m_object;
}

bool JSON::hasKey(std::string_view key) const noexcept
{
    return m_type == Type::Object && m_object.find(key) != m_object.end();
}

const JSON* JSON::tryGet(std::string_view key) const noexcept
{
    if (m_type != Type::Object)
        return nullptr;
    auto it = m_object.find(key);
    return it == m_object.end() ? nullptr : &it->second;
}

JSON* JSON::tryGet(std::string_view key) noexcept
{
    if (m_type != Type::Object)
        return nullptr;
    auto it = m_object.find(key);
    return it == m_object.end() ? nullptr : &it->second;
}

JSON& JSON::operator[](std::string_view key)
{
    if (m_type == Type::Null)
        *this = JSON(Type::Object);
    checkType(Type::Object);
    return m_object.try_emplace(key).first->second;
}

const JSON& JSON::at(std::string_view key) const
{
    checkType(Type::Object);
    auto it = m_object.find(key);
    if (it == m_object.end())
        throw KeyNotFound(key);
    return it->second;
}

JSON& JSON::at(std::string_view key)
{
    checkType(Type::Object);
    auto it = m_object.find(key);
    if (it == m_object.end())
        throw KeyNotFound(key);
    return it->second;
}

bool JSON::erase(std::string_view key)
{
    checkType(Type::Object);
    return m_object.erase(key) != 0;
}

JSON& JSON::operator[](size_t index)
{
    if (m_type == Type::Null)
        *this = JSON(Type::Array);
    checkType(Type::Array);
    if (index >= m_array.size())
        m_array.resize(index + 1);
    return m_array[index];
}

JSON& JSON::append(JSON value)
{
    if (m_type == Type::Null)
        *this = JSON(Type::Array);
    checkType(Type::Array);
    return m_array.emplace_back(std::move(value));
}

// ---- walking and writing ----

template <class Visitor> void JSON::walk(const JSON& value, const std::string& key, Visitor& visitor)
{
    static const std::string kNoKey;

    // Scalars are visited directly; containers open a frame on a heap stack.
    struct Frame
    {
        const JSON* node;
        size_t index;
    };
    std::vector<Frame> frames;

    auto enter = [&](const JSON& node, const std::string& nodeKey)
    {
        switch (node.m_type)
        {
        case Type::Null:
            visitor.visit(nodeKey, nullptr);
            break;
        case Type::Bool:
            visitor.visit(nodeKey, node.m_bool);
            break;
        case Type::Number:
            visitor.visit(nodeKey, node.m_number.first, node.m_number.second);
            break;
        case Type::String:
            visitor.visit(nodeKey, node.m_string);
            break;
        case Type::Array:
            visitor.beginArray(nodeKey);
            frames.push_back(Frame{&node, 0});
            break;
        case Type::Object:
            visitor.beginObject(nodeKey);
            frames.push_back(Frame{&node, 0});
            break;
        }
    };

    enter(value, key);
    while (!frames.empty())
    {
        Frame& top = frames.back();
        const JSON& node = *top.node;
        if (node.m_type == Type::Array)
        {
            if (top.index < node.m_array.size())
            {
                const JSON& child = node.m_array[top.index++];
                enter(child, kNoKey); // may invalidate top
            }
            else
            {
                frames.pop_back();
                visitor.endArray();
            }
        }
        else
        {
            const auto& members = node.m_object.storage();
            if (top.index < members.size())
            {
                const auto& member = members[top.index++];
                enter(member.second, member.first);
            }
            else
            {
                frames.pop_back();
                visitor.endObject();
            }
        }
    }
}

void JSON::accept(const JSON& value, const std::string& key, detail::JsonVisitor& visitor)
{
    walk(value, key, visitor);
}

std::string JSON::toString(bool pretty) const
{
    JSONWriter writer(pretty);
    walk(*this, std::string(), writer);
    return writer.takeOutput();
}

} // namespace util
