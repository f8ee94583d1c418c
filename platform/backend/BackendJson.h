#pragma once
// A small JSON value for the game-backend client: its state file, the parameters the game hands to a
// backend script and the script's answer. Objects keep their members in insertion order. Reading never
// throws: damaged text gives false and a reason; nesting is held to kMaxDepth.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace backend
{
class Json
{
public:
    enum class Kind : uint8_t
    {
        Null,
        Bool,
        Number,
        String,
        Array,
        Object
    };
    static constexpr int kMaxDepth = 64;

    Json() = default;
    Json(bool value) : m_kind(Kind::Bool), m_bool(value) {}
    Json(int value) : m_kind(Kind::Number), m_number(value) {}
    Json(int64_t value) : m_kind(Kind::Number), m_number(double(value)) {}
    Json(double value) : m_kind(Kind::Number), m_number(value) {}
    Json(std::string value) : m_kind(Kind::String), m_text(std::move(value)) {}
    Json(const char* value) : m_kind(Kind::String), m_text(value ? value : "") {}
    static Json MakeArray() { return Json(Kind::Array); }
    static Json MakeObject() { return Json(Kind::Object); }

    Kind kind() const { return m_kind; }
    bool IsObject() const { return m_kind == Kind::Object; }
    bool IsString() const { return m_kind == Kind::String; }
    bool IsNumber() const { return m_kind == Kind::Number; }
    bool AsBool() const { return m_kind == Kind::Bool && m_bool; }
    double AsNumber() const { return m_kind == Kind::Number ? m_number : 0.0; }
    // The number held to int32 (0 for anything else).
    int32_t AsInt() const;
    const std::string& AsString() const { return m_text; }

    // Arrays.
    const std::vector<Json>& Items() const { return m_items; }
    void Push(Json value) { m_items.push_back(std::move(value)); }
    // Objects: null when absent (or not an object).
    const Json* Find(std::string_view key) const;
    // Adds or replaces a member.
    void Set(const std::string& key, Json value);
    const std::vector<std::pair<std::string, Json>>& Members() const { return m_members; }
    // The member's text, or the empty text when absent or not a text.
    std::string Text(std::string_view key) const;

    std::string Dump() const;
    // False (and the reason) for text that is not one JSON value.
    static bool Parse(std::string_view text, Json& out, std::string* reason = nullptr);

private:
    explicit Json(Kind kind) : m_kind(kind) {}
    void DumpTo(std::string& out) const;

    Kind m_kind = Kind::Null;
    bool m_bool = false;
    double m_number = 0.0;
    std::string m_text;
    std::vector<Json> m_items;
    std::vector<std::pair<std::string, Json>> m_members;
};
} // namespace backend
