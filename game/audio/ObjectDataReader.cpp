#include "game/audio/ObjectDataReader.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector3.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace objectdata
{
std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> tokens;
    size_t start = 0;
    while (start <= line.size())
    {
        const size_t space = line.find(' ', start);
        const size_t end = space == std::string::npos ? line.size() : space;
        tokens.push_back(line.substr(start, end - start));
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    return tokens;
}

bool ParseFloat(const std::string& text, float& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

bool ParseInt(const std::string& text, int32_t& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size() || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

std::string Rest(const std::vector<std::string>& tokens, size_t from)
{
    std::string text;
    for (size_t i = from; i < tokens.size(); ++i)
        text += (i > from ? " " : "") + tokens[i];
    return text;
}
} // namespace objectdata
using namespace objectdata;

void ObjectDataReader::Ctor(rt::String* text, rt::List<TE::Object*>* references, int32_t mode)
{
    m_text = text != nullptr ? text : rt::StringNew("");
    m_references = references;
    m_position = 0;
    m_mode = mode;
}

bool ObjectDataReader::ParseText(const std::string& all, std::string& target,
                                 std::vector<std::vector<std::string>>& records, std::vector<int32_t>* lines)
{
    size_t position = 0;
    int32_t lineNumber = 0;
    auto next = [&](std::string& line)
    {
        if (position >= all.size())
            return false;
        size_t end = all.find('\n', position);
        if (end == std::string::npos)
            end = all.size();
        line = all.substr(position, end - position);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        position = end + 1;
        ++lineNumber;
        return true;
    };
    std::string line;
    if (!next(line) || line.rfind("object ", 0) != 0)
        return false;
    target = line.substr(7);
    while (next(line))
    {
        std::vector<std::string> tokens = Split(line);
        if (tokens.size() >= 4)
        {
            records.push_back(std::move(tokens));
            if (lines != nullptr)
                lines->push_back(lineNumber);
        }
    }
    return true;
}

int32_t ObjectDataReader::Apply(TE::GameObject* target)
{
    // The text is read once: a second application finds it consumed.
    if (TE::Object::RtIsNull(target) || m_position > 0)
        return 0;
    const std::string all = rt::StringToUtf8(m_text);
    std::string name;
    std::vector<std::vector<std::string>> records;
    std::vector<int32_t> lines;
    if (!ParseText(all, name, records, &lines))
        return 0;
    m_position = std::max(m_text->Length(), 1);
    if (name != rt::StringToUtf8(target->get_name()))
        return 0;
    int32_t applied = 0;
    for (size_t record = 0; record < records.size(); ++record)
    {
        const std::vector<std::string>& tokens = records[record];
        TE::GameObject* object = target;
        if (tokens[0] != ".")
        {
            TE::Transform* child = target->get_transform()->Find(rt::StringNew(tokens[0].c_str()));
            if (TE::Object::RtIsNull(child))
                continue;
            object = child->get_gameObject();
        }
        TE::Component* component = object->GetComponent(rt::StringNew(tokens[1].c_str()));
        if (TE::Object::RtIsNull(component))
            continue;
        rt::Field* field = rt::ClassGetFieldFromName(rt::ObjectGetClass(component), tokens[2].c_str());
        // Only the fields a scene stores: never statics or run-time state.
        if (field == nullptr || rt::FieldIsStatic(field) ||
            (rt::FieldGetFlags(field) & rt::FieldAttr::NotSerialized) != 0)
            continue;
        const rt::Type* type = rt::FieldGetType(field);
        const auto kind = static_cast<rt::TypeCode>(rt::TypeGetKind(type));
        const std::string& value = tokens[3];
        bool set = false;
        bool malformed = false; // a value of the field's kind that does not read
        switch (kind)
        {
        case rt::TypeCode::Boolean:
        {
            const bool b = value == "true" || value == "True" || value == "1";
            if (b || value == "false" || value == "False" || value == "0")
            {
                rt::FieldSetValue(component, field, &b);
                set = true;
            }
            else
                malformed = true;
            break;
        }
        case rt::TypeCode::I4:
        {
            int32_t v = 0;
            if (ParseInt(value, v))
            {
                rt::FieldSetValue(component, field, &v);
                set = true;
            }
            else
                malformed = true;
            break;
        }
        case rt::TypeCode::R4:
        {
            float v = 0.0f;
            if (ParseFloat(value, v))
            {
                rt::FieldSetValue(component, field, &v);
                set = true;
            }
            else
                malformed = true;
            break;
        }
        case rt::TypeCode::String:
        {
            rt::String* text = rt::StringNew(Rest(tokens, 3).c_str());
            rt::FieldSetValue(component, field, &text);
            set = true;
            break;
        }
        case rt::TypeCode::Class:
        case rt::TypeCode::Object:
        {
            int32_t index = -1;
            if (value.size() > 1 && value[0] == '@' && ParseInt(value.substr(1), index) &&
                m_references != nullptr && index >= 0 && index < m_references->get_Count())
                set = rt::FieldSetObjectChecked(component, true, field, m_references->get_Item(index));
            break;
        }
        case rt::TypeCode::ValueType:
        {
            const char* name = rt::ClassGetName(rt::ClassFromType(type));
            float v[3] = {0.0f, 0.0f, 0.0f};
            const size_t need = std::string(name) == "Vector2" ? 2 : std::string(name) == "Vector3" ? 3 : 0;
            if (need == 0)
                break;
            if (tokens.size() < 3 + need)
            {
                malformed = true;
                break;
            }
            bool ok = true;
            for (size_t i = 0; i < need; ++i)
                ok = ok && ParseFloat(tokens[3 + i], v[i]);
            if (ok)
            {
                rt::FieldSetValue(component, field, v);
                set = true;
            }
            else
                malformed = true;
            break;
        }
        default:
            break;
        }
        if (set)
            ++applied;
        else if (malformed)
        {
            const std::string message = "Object data line " + std::to_string(lines[record]) +
                                        ": the value of " + tokens[1] + "." + tokens[2] + " does not read (" +
                                        Rest(tokens, 3) + "); the record is skipped";
            TE::Debug::LogWarning(rt::StringNew(message.c_str()));
        }
    }
    return applied;
}

void ObjectDataReader::RegisterClass(rt::Image* image)
{
    using R = ObjectDataReader;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<R>(image, game::kGameNamespace, "ObjectDataReader", rt::TypeAttr::Public)
        .field("m_text", &R::m_text, P)
        .field("m_references", &R::m_references, P)
        .field("m_position", &R::m_position, P)
        .field("m_mode", &R::m_mode, P)
        .constructor<&R::Ctor>()
        .method<&R::Apply>("Apply")
        .method<&R::ApplyTo>("ApplyTo");
}
